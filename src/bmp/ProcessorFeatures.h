#pragma once

#include <initializer_list>

namespace quindle {

// What the processor offers the vector forms of the passes, asked once per
// process. All false where the build has no vector forms to pick from.
struct ProcessorFeatures {
  bool neon = false;  // 64-bit ARM's Advanced SIMD
  bool avx2 = false;
  bool avx2Vnni = false;
  bool avx512f = false;
  bool avx512bw = false;
  bool avx512Vnni = false;
};

const ProcessorFeatures& Features();

// The first of the forms of a pass that this processor runs, else `fallback`;
// each pass says through its own ProcessorRuns which forms it may use.
template <typename Form>
Form FirstThatRuns(std::initializer_list<Form> fastestFirst, Form fallback) {
  for (const Form form : fastestFirst) {
    if (ProcessorRuns(form)) return form;
  }
  return fallback;
}

}  // namespace quindle
