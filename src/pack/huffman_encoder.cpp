#include "pack/huffman_encoder.h"

#include <algorithm>
#include <cassert>

namespace {

const int MaxSymbols = 512;

// Plain Huffman depths for the used symbols, given sorted by increasing
// count; two queues (leaves, then merged nodes) keep it linear after sort.
// Returns the deepest length.
int HuffmanDepths(const uint32_t* sortedFreqs, int used, int* depth) {
  uint64_t weight[2 * MaxSymbols];
  int parent[2 * MaxSymbols];
  for (int i = 0; i < used; i++) weight[i] = sortedFreqs[i];
  int leaf = 0, node = used, nodeEnd = used;
  auto takeSmallest = [&]() {
    if (leaf < used && (node >= nodeEnd || weight[leaf] <= weight[node])) return leaf++;
    return node++;
  };
  while (nodeEnd < 2 * used - 1) {
    int a = takeSmallest();
    int b = takeSmallest();
    weight[nodeEnd] = weight[a] + weight[b];
    parent[a] = parent[b] = nodeEnd;
    nodeEnd++;
  }
  // Nodes were created in order, so a node's parent always comes later:
  // walking down from the root gives each node its depth in one pass.
  int nodeDepth[2 * MaxSymbols];
  nodeDepth[nodeEnd - 1] = 0;
  int deepest = 0;
  for (int i = nodeEnd - 2; i >= 0; i--) {
    nodeDepth[i] = nodeDepth[parent[i]] + 1;
    if (i < used) {
      depth[i] = nodeDepth[i];
      deepest = std::max(deepest, nodeDepth[i]);
    }
  }
  return deepest;
}

}  // namespace

void BuildCodeLengths(const uint32_t* freqs, int count, int maxLength, uint8_t* lengths) {
  assert(count <= MaxSymbols && maxLength >= 1 && maxLength <= 15);
  int order[MaxSymbols];
  int used = 0;
  for (int s = 0; s < count; s++) {
    lengths[s] = 0;
    if (freqs[s] != 0) order[used++] = s;
  }
  if (used == 0) return;
  if (used == 1) {
    lengths[order[0]] = 1;
    return;
  }
  std::stable_sort(order, order + used, [&](int a, int b) { return freqs[a] < freqs[b]; });
  uint32_t scaled[MaxSymbols];
  for (int i = 0; i < used; i++) scaled[i] = freqs[order[i]];
  int depth[MaxSymbols];
  // Too deep a tree: flatten the counts and retry. Halving keeps the order,
  // and each round makes the distribution more even, so this ends quickly
  // (all counts equal gives depth ceil(log2(used)) <= 9).
  while (HuffmanDepths(scaled, used, depth) > maxLength) {
    for (int i = 0; i < used; i++) scaled[i] = (scaled[i] >> 1) | 1;
  }
  for (int i = 0; i < used; i++) lengths[order[i]] = uint8_t(depth[i]);
}

void AssignCanonicalCodes(const uint8_t* lengths, int count, uint16_t* codes) {
  int lengthCount[16] = {};
  for (int s = 0; s < count; s++) lengthCount[lengths[s] & 15]++;
  lengthCount[0] = 0;
  uint32_t next[16];
  uint32_t code = 0;
  for (int len = 1; len <= 15; len++) {
    code = (code + uint32_t(lengthCount[len - 1])) << 1;
    next[len] = code;
  }
  for (int s = 0; s < count; s++) {
    int len = lengths[s] & 15;
    codes[s] = len == 0 ? 0 : uint16_t(next[len]++);
  }
}

uint64_t CodedBits(const uint32_t* freqs, const uint8_t* lengths, int count) {
  uint64_t bits = 0;
  for (int s = 0; s < count; s++) bits += uint64_t(freqs[s]) * lengths[s];
  return bits;
}
