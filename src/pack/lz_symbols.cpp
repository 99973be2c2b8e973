/*
 * Builds the four alphabets' code lengths from their counts, each into its own slice of one
 * CodeLengths.
 */
#include "pack/lz_symbols.h"

#include "pack/huffman_encoder.h"

#include <algorithm>

void BuildLengths(const Histograms& h, CodeLengths& out, bool everyCode) {
  auto build = [everyCode](const uint32_t* freqs, int n, uint8_t* lengths) {
    if (!everyCode) {
      BuildCodeLengths(freqs, n, MaxCodeLength, lengths);
      return;
    }
    uint32_t weighted[MainSymbols];
    // Unused symbols weigh 1 and used ones at least 64; the cap keeps the product within 32 bits.
    for (int i = 0; i < n; i++) weighted[i] = freqs[i] ? std::min<uint32_t>(freqs[i], 0x3FFFFFF) * 64 : 1;
    BuildCodeLengths(weighted, n, MaxCodeLength, lengths);
  };
  build(h.main, MainSymbols, out.Main());
  build(h.distance, DistanceSymbols, out.Distance());
  build(h.low, LowDistanceSymbols, out.Low());
  build(h.repeatLength, RepeatLengthSymbols, out.RepeatLength());
}
