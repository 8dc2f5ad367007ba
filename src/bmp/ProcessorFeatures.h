#pragma once

namespace quindle {

// What the processor offers the vector forms of the passes, asked once per
// process. All false where the build has no x86-64 forms to pick from.
struct ProcessorFeatures {
  bool avx2 = false;
  bool avx2Vnni = false;
  bool avx512f = false;
  bool avx512bw = false;
  bool avx512Vnni = false;
};

const ProcessorFeatures& Features();

}  // namespace quindle
