// Prints the nearest-colour search form this processor runs, for reports.
#include <cstdio>

#include "bmp/NearestPaletteIndex.h"

int main() {
  std::printf("%s\n", quindle::Describe(quindle::FastestPaletteScan()));
  return 0;
}
