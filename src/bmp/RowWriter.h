#pragma once

#include "files/ByteSink.h"
#include "bmp/RowPlan.h"

namespace quindle {

// Supplies the bytes of the rows the write driver writes.
class RowProducer {
 public:
  virtual ~RowProducer() = default;
  // Stores the pixel bytes of the piece; padding and unused bits stay zero.
  virtual void Fill(const RowPiece& piece) = 0;
};

// Writes every row bottom-up, piece by piece as the plan cuts them, each byte
// that holds no pixel zero; false as soon as a write falls short.
bool WriteRows(ByteSink& sink, const RowPlan& plan, RowProducer& producer);

// Writes the bytes of a piece that are the file's: each row's pixel bytes and,
// when the piece ends its rows, their padding.
bool WritePiece(ByteSink& sink, const RowPlan& plan, const RowPiece& piece);

}  // namespace quindle
