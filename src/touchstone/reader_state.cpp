/*
 * Mirrors the held half of a symmetric matrix into the half left out, and tells which cells matter
 * under that mirroring.
 */
#include "touchstone/reader_state.h"

namespace tarnwick {

void CompleteTriangle(SParamTable& table, MatrixFormat matrix, const Pairing& pairing) {
  for (int row = 1; row <= pairing.tablePorts; ++row) {
    for (int column = 1; column <= pairing.tablePorts; ++column) {
      const bool held = matrix == MatrixFormat::kLower ? column <= row : column >= row;
      if (held) continue;
      if (ReadsElement(pairing, row, column)) {
        // The twin is always a held cell, so fill order is free: in kLower, (1, 3) takes (3, 1).
        table.Row(row)[column][1] = table.Row(column)[row][1];
        table.Row(row)[column][2] = table.Row(column)[row][2];
      } else {
        table.Row(row)[column][1] = table.Row(row)[column][2] = 0;
      }
    }
  }
}

bool CellReachesSdd21(const LineSettings& settings, int row, int column) {
  const Pairing& pairing = settings.pairing;
  if (settings.matrix == MatrixFormat::kFull) return ReadsElement(pairing, row, column);
  // In kLower a term reading (1, 2) makes (2, 1) count, as CompleteTriangle copies from it.
  return ReadsElement(pairing, row, column) || ReadsElement(pairing, column, row);
}

}  // namespace tarnwick
