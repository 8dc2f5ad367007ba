#include "bmp/ProcessorFeatures.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#define QUINDLE_ASKS_PROCESSOR 1
#else
#define QUINDLE_ASKS_PROCESSOR 0
#endif

#if defined(__aarch64__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#define QUINDLE_ASKS_ARM_PROCESSOR 1
#else
#define QUINDLE_ASKS_ARM_PROCESSOR 0
#endif

namespace quindle {
namespace {

#if QUINDLE_ASKS_PROCESSOR
// AVX-VNNI: CPUID leaf 7, sub-leaf 1, EAX bit 4. The registers it uses are
// the ones AVX2 needs the system to save, which avx2 already vouches for.
bool ReportsAvxVnni() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid_count(7, 1, &eax, &ebx, &ecx, &edx) != 0 && (eax & (1u << 4)) != 0;
}
#endif

ProcessorFeatures Ask() {
  ProcessorFeatures found;
#if QUINDLE_ASKS_PROCESSOR
  __builtin_cpu_init();
  found.avx2 = __builtin_cpu_supports("avx2") != 0;
  found.avx2Vnni = found.avx2 && ReportsAvxVnni();
  found.avx512f = __builtin_cpu_supports("avx512f") != 0;
  found.avx512bw = found.avx512f && __builtin_cpu_supports("avx512bw") != 0;
  found.avx512Vnni = found.avx512bw && __builtin_cpu_supports("avx512vnni") != 0;
#endif
#if QUINDLE_ASKS_ARM_PROCESSOR
  // The architecture requires Advanced SIMD of every general-purpose core,
  // but the kernel says whether this one has it.
  found.neon = (getauxval(AT_HWCAP) & HWCAP_ASIMD) != 0;
#endif
  return found;
}

}  // namespace

const ProcessorFeatures& Features() {
  static const ProcessorFeatures features = Ask();
  return features;
}

}  // namespace quindle
