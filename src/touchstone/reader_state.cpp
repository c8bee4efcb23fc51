#include "touchstone/reader_state.h"

#include "mixedmode/sdd21.h"

namespace tarnwick {

void CompleteTriangle(SParamTable& table, MatrixFormat matrix) {
  auto& cell = table.cell;
  for (int row = 1; row <= 4; ++row) {
    for (int column = 1; column <= 4; ++column) {
      const bool held = matrix == MatrixFormat::kLower ? column <= row : column >= row;
      if (held) continue;
      if (IsSdd21Element(row, column)) {
        cell[row][column][1] = cell[column][row][1];
        cell[row][column][2] = cell[column][row][2];
      } else {
        cell[row][column][1] = cell[row][column][2] = 0;
      }
    }
  }
}

bool CellReachesSdd21(MatrixFormat matrix, int row, int column) {
  if (matrix == MatrixFormat::kFull) return IsSdd21Element(row, column);
  return IsSdd21Element(row, column) || IsSdd21Element(column, row);
}

}  // namespace tarnwick
