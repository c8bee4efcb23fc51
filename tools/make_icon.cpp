// Draws the Windows program's icon, a differential pair: two copper traces side by side on a
// circuit board, with one 45-degree jog, as a board's router lays them. Writes it as a .ico of
// the sizes Windows shows, 16 to 256 pixels: 32-bit bitmaps, and a PNG for 256 as Windows
// Vista and later keep it. The same program gives the same bytes every time (only +, -, *, /
// and sqrt, which round alike everywhere), so a test can hold the committed icon to it.
//
//   tarnwick_icon res/tarnwick.ico           writes the icon
//   tarnwick_icon --check res/tarnwick.ico   exits 1 when the file differs from what it draws
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Colour {
  double r, g, b, a;  // 0 to 1, not premultiplied
};

struct Point {
  double x, y;
};

struct Image {
  int size;
  std::vector<std::array<std::uint8_t, 4>> rgba;  // rows from the top
};

// The distance from p to the segment from a to b.
double SegmentDistance(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double t =
      std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  const double ex = p.x - (a.x + t * dx);
  const double ey = p.y - (a.y + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

// Negative inside a square from `low` to `high` in both axes with corners of `radius`.
double RoundedSquare(Point p, double low, double high, double radius) {
  const double centre = (low + high) / 2;
  const double half = (high - low) / 2 - radius;
  const double qx = std::max(std::fabs(p.x - centre) - half, 0.0);
  const double qy = std::max(std::fabs(p.y - centre) - half, 0.0);
  const double inner =
      std::min(std::max(std::fabs(p.x - centre), std::fabs(p.y - centre)) - half, 0.0);
  return std::sqrt(qx * qx + qy * qy) + inner - radius;
}

struct Design {
  double boardLow, boardHigh, corner, rim;
  double traceHalfWidth;
  std::array<std::array<Point, 4>, 2> traces;  // each a polyline of three segments
};

// The geometry in pixels for one size. Small sizes get whole-pixel traces and gaps, set on the
// pixel grid, so that 16 pixels still show two lines rather than a blur.
Design DesignFor(int size) {
  const double n = size;
  Design d;
  const double inset = std::floor(n / 32);
  d.boardLow = inset;
  d.boardHigh = n - inset;
  d.corner = std::round(n * 0.19);
  d.rim = std::max(1.0, std::round(n / 40));
  const double width = std::max(2.0, std::round(n * 0.11));
  const double spacing = std::max(width + 2, std::round(n * 0.23));
  const double rise = std::round(n * 0.22);
  d.traceHalfWidth = width / 2;
  // Centres on pixel centres for odd widths, on pixel edges for even ones.
  const double snap = static_cast<int>(width) % 2 == 1 ? 0.5 : 0.0;
  const double leftUpper = std::floor(n / 2 + rise / 2 - spacing / 2) + snap;
  const double rightUpper = leftUpper - rise;
  const double shift = spacing * (std::sqrt(2.0) - 1);  // keeps the gap along the diagonal
  const double bend = n / 2 - rise / 2 - shift / 2;
  const double left = -n;  // past the board's edge: the board's shape cuts the traces
  const double right = 2 * n;
  d.traces[0] = {Point{left, leftUpper}, Point{bend, leftUpper}, Point{bend + rise, rightUpper},
                 Point{right, rightUpper}};
  d.traces[1] = {Point{left, leftUpper + spacing}, Point{bend + shift, leftUpper + spacing},
                 Point{bend + shift + rise, rightUpper + spacing},
                 Point{right, rightUpper + spacing}};
  return d;
}

// The colour at one point of the picture.
Colour Sample(const Design& d, Point p, int size) {
  const double board = RoundedSquare(p, d.boardLow, d.boardHigh, d.corner);
  if (board > 0) return {0, 0, 0, 0};
  if (board > -d.rim) return {0.06, 0.20, 0.12, 1};  // a dark rim shows the tile on any ground
  for (const auto& trace : d.traces) {
    double distance = 1e9;
    for (std::size_t i = 0; i + 1 < trace.size(); ++i) {
      distance = std::min(distance, SegmentDistance(p, trace[i], trace[i + 1]));
    }
    if (distance <= d.traceHalfWidth) {
      // Copper, a little lighter along the middle of the trace.
      const double light = 1 - distance / d.traceHalfWidth;
      return {0.85 + 0.12 * light, 0.58 + 0.14 * light, 0.16 + 0.10 * light, 1};
    }
  }
  // Solder mask, lighter towards the top.
  const double t = p.y / size;
  return {0.13 - 0.05 * t, 0.47 - 0.13 * t, 0.29 - 0.08 * t, 1};
}

Image Draw(int size) {
  const Design d = DesignFor(size);
  constexpr int kSamples = 8;  // per pixel and axis
  Image image{size, {}};
  image.rgba.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Point p{x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples};
          const Colour c = Sample(d, p, size);
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      }
      std::array<std::uint8_t, 4>& pixel =
          image.rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                     static_cast<std::size_t>(x)];
      const auto byte = [](double v) {
        return static_cast<std::uint8_t>(std::clamp(std::floor(v * 255 + 0.5), 0.0, 255.0));
      };
      pixel = {a > 0 ? byte(r / a) : std::uint8_t{0}, a > 0 ? byte(g / a) : std::uint8_t{0},
               a > 0 ? byte(b / a) : std::uint8_t{0}, byte(a / (kSamples * kSamples))};
      if (pixel[3] == 0) pixel = {0, 0, 0, 0};
    }
  }
  return image;
}

void Put16(Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xff));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
}

void Put32(Bytes& out, std::uint32_t value) {
  Put16(out, value & 0xffff);
  Put16(out, value >> 16);
}

void PutBig32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xff));
  }
}

// A 32-bit bitmap as an icon holds it: the header with twice the height, the colour rows from
// the bottom, then the 1-bit mask, which is set where the picture is wholly transparent.
Bytes IconBitmap(const Image& image) {
  const auto n = static_cast<std::uint32_t>(image.size);
  const std::uint32_t maskRow = (n + 31) / 32 * 4;
  Bytes out;
  Put32(out, 40);
  Put32(out, n);
  Put32(out, 2 * n);
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 0);  // BI_RGB
  Put32(out, n * n * 4 + maskRow * n);
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  for (std::uint32_t row = n; row-- > 0;) {
    for (std::uint32_t x = 0; x < n; ++x) {
      const auto& p = image.rgba[row * n + x];
      out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  for (std::uint32_t row = n; row-- > 0;) {
    Bytes bits(maskRow, 0);
    for (std::uint32_t x = 0; x < n; ++x) {
      if (image.rgba[row * n + x][3] == 0)
        bits[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), bits.begin(), bits.end());
  }
  return out;
}

std::uint32_t Crc32(const Bytes& bytes, std::size_t from) {
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xffffffffu;
}

// Deflate with the fixed Huffman codes and greedy matches: enough for the large flat areas of
// an icon, and a few lines rather than a library.
class Deflater {
 public:
  Bytes Compress(const Bytes& data) {
    Bits(1, 1);  // the last block
    Bits(1, 2);  // fixed codes
    std::vector<int> head(1 << 15, -1);
    std::vector<int> previous(data.size(), -1);
    const auto hash = [&](std::size_t i) {
      return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & 0x7fff;
    };
    std::size_t i = 0;
    while (i < data.size()) {
      std::size_t bestLength = 0;
      std::size_t bestDistance = 0;
      if (i + 3 <= data.size()) {
        int candidate = head[static_cast<std::size_t>(hash(i))];
        for (int chain = 0; candidate >= 0 && chain < 64; ++chain) {
          const auto from = static_cast<std::size_t>(candidate);
          if (i - from > 32768) break;
          std::size_t length = 0;
          while (length < 258 && i + length < data.size() &&
                 data[from + length] == data[i + length])
            ++length;
          if (length > bestLength) bestLength = length, bestDistance = i - from;
          candidate = previous[from];
        }
      }
      const std::size_t step = bestLength >= 3 ? bestLength : 1;
      if (bestLength >= 3) {
        Match(bestLength, bestDistance);
      } else {
        Literal(data[i]);
      }
      for (std::size_t k = 0; k < step; ++k, ++i) {
        if (i + 3 > data.size()) continue;
        const auto h = static_cast<std::size_t>(hash(i));
        previous[i] = head[h];
        head[h] = static_cast<int>(i);
      }
    }
    Code(256);
    if (count_ > 0) out_.push_back(static_cast<std::uint8_t>(buffer_));
    return out_;
  }

 private:
  // Extra bits and the like go least significant bit first.
  void Bits(std::uint32_t value, int count) {
    for (int k = 0; k < count; ++k) {
      buffer_ |= ((value >> k) & 1u) << count_;
      if (++count_ == 8) {
        out_.push_back(static_cast<std::uint8_t>(buffer_));
        buffer_ = 0;
        count_ = 0;
      }
    }
  }
  // Huffman codes go most significant bit first.
  void Reversed(std::uint32_t code, int count) {
    for (int k = count - 1; k >= 0; --k) Bits((code >> k) & 1u, 1);
  }
  void Code(unsigned symbol) {
    if (symbol < 144) {
      Reversed(0x30 + symbol, 8);
    } else if (symbol < 256) {
      Reversed(0x190 + symbol - 144, 9);
    } else if (symbol < 280) {
      Reversed(symbol - 256, 7);
    } else {
      Reversed(0xc0 + symbol - 280, 8);
    }
  }
  void Literal(std::uint8_t byte) { Code(byte); }
  void Match(std::size_t length, std::size_t distance) {
    static constexpr unsigned kLengthBase[] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                               15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                               67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr unsigned kDistanceBase[] = {
        1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static constexpr int kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    unsigned l = 28;
    while (kLengthBase[l] > length) --l;
    Code(257 + l);
    Bits(static_cast<std::uint32_t>(length - kLengthBase[l]), kLengthExtra[l]);
    unsigned d = 29;
    while (kDistanceBase[d] > distance) --d;
    Reversed(d, 5);
    Bits(static_cast<std::uint32_t>(distance - kDistanceBase[d]), kDistanceExtra[d]);
  }

  Bytes out_;
  std::uint32_t buffer_ = 0;
  int count_ = 0;
};

void Chunk(Bytes& png, const char* type, const Bytes& data) {
  PutBig32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBig32(png, Crc32(png, start));
}

// Each row filtered with whichever of PNG's five filters leaves the smallest sum of magnitudes.
Bytes Png(const Image& image) {
  const auto n = static_cast<std::size_t>(image.size);
  const std::size_t stride = n * 4;
  Bytes raw;
  Bytes above(stride, 0);
  for (std::size_t y = 0; y < n; ++y) {
    Bytes row(stride);
    for (std::size_t x = 0; x < n; ++x) {
      for (std::size_t k = 0; k < 4; ++k) row[4 * x + k] = image.rgba[y * n + x][k];
    }
    Bytes best;
    unsigned bestSum = ~0u;
    for (std::uint8_t filter = 0; filter < 5; ++filter) {
      Bytes line{filter};
      unsigned sum = 0;
      for (std::size_t i = 0; i < stride; ++i) {
        const int a = i >= 4 ? row[i - 4] : 0;
        const int b = above[i];
        const int c = i >= 4 ? above[i - 4] : 0;
        int predicted = 0;
        if (filter == 1) predicted = a;
        if (filter == 2) predicted = b;
        if (filter == 3) predicted = (a + b) / 2;
        if (filter == 4) {
          const int p = a + b - c;
          const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        }
        const auto value = static_cast<std::uint8_t>(row[i] - predicted);
        line.push_back(value);
        sum += value < 128 ? value : 256u - value;
      }
      if (sum < bestSum) bestSum = sum, best = line;
    }
    raw.insert(raw.end(), best.begin(), best.end());
    above = row;
  }
  Bytes zlib = {0x78, 0x01};
  const Bytes deflated = Deflater().Compress(raw);
  zlib.insert(zlib.end(), deflated.begin(), deflated.end());
  std::uint32_t s1 = 1, s2 = 0;
  for (const std::uint8_t byte : raw) {
    s1 = (s1 + byte) % 65521;
    s2 = (s2 + s1) % 65521;
  }
  PutBig32(zlib, (s2 << 16) | s1);

  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  PutBig32(header, static_cast<std::uint32_t>(n));
  PutBig32(header, static_cast<std::uint32_t>(n));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", zlib);
  Chunk(png, "IEND", {});
  return png;
}

Bytes Icon() {
  constexpr int kSizes[] = {16, 24, 32, 48, 64, 256};
  std::vector<Bytes> images;
  for (const int size : kSizes) {
    const Image image = Draw(size);
    images.push_back(size == 256 ? Png(image) : IconBitmap(image));
  }
  Bytes ico;
  Put16(ico, 0);
  Put16(ico, 1);  // an icon
  Put16(ico, static_cast<unsigned>(images.size()));
  auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = kSizes[i];
    ico.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));  // 0 stands for 256
    ico.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
    ico.push_back(0);  // no palette
    ico.push_back(0);
    Put16(ico, 1);   // planes
    Put16(ico, 32);  // bits a pixel
    Put32(ico, static_cast<std::uint32_t>(images[i].size()));
    Put32(ico, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const Bytes& image : images) ico.insert(ico.end(), image.begin(), image.end());
  return ico;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: tarnwick_icon [--check] file.ico\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  const Bytes icon = Icon();
  if (check) {
    std::ifstream file(path, std::ios::binary);
    const Bytes existing{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (existing == icon) return 0;
    std::fprintf(stderr, "%s is not the icon that tools/make_icon.cpp draws; run it again\n", path);
    return 1;
  }
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(icon.data()), static_cast<std::streamsize>(icon.size()));
  return file ? 0 : 1;
}
