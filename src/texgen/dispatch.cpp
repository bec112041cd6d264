/*
 * Turns a numbered command record into a call of the matching layer operation. Each table row
 * pairs an id with argument forms and a lambda that unpacks the converted arguments. runCommand
 * finds the row, checks that the layers are ready, lets convertArguments turn the record's floats
 * into typed values, and only then calls the lambda. A new operation needs a row, a matching
 * kOperationCount and a kMaxId that covers its id.
 */
#include "dispatch.h"

#include <cmath>
#include <iterator>

#include "colour.h"
#include "combiners.h"
#include "distortions.h"
#include "filters.h"
#include "generators.h"
#include "layers.h"
#include "pixel.h"

namespace {

// In these short forms f indexes the record's param array; the last member matters only for
// RealDiff.
constexpr ArgSpec L(int f) { return {ArgKind::Layer, static_cast<uint8_t>(f), 0}; }
constexpr ArgSpec I(int f) { return {ArgKind::Int, static_cast<uint8_t>(f), 0}; }
constexpr ArgSpec R(int f) { return {ArgKind::Real, static_cast<uint8_t>(f), 0}; }
constexpr ArgSpec F(int f) { return {ArgKind::Flag, static_cast<uint8_t>(f), 0}; }
// Passes param[f] - param[o]: with param[3] = 0.5 and param[1] = -2, mandelBrot's D(3, 1) gives
// 2.5.
constexpr ArgSpec D(int f, int o) {
  return {ArgKind::RealDiff, static_cast<uint8_t>(f), static_cast<uint8_t>(o)};
}
// Reads nothing from the record, so both indices go unused.
constexpr ArgSpec kBailout = {ArgKind::Bailout, 0, 0};

// The lambda must read the member its form fills: i for L and I, b for F, f for the rest. A
// mismatch still compiles but passes 0 or false, because convertArguments clears the other
// members.
#define COMBINER(id, fn) \
  {id, #fn, 5, {L(0), L(1), L(2), R(3), R(4)}, [](const Arg* a) { fn(a[0].i, a[1].i, a[2].i, a[3].f, a[4].f); }}
#define TWO_LAYERS(id, fn) \
  {id, #fn, 2, {L(0), L(1)}, [](const Arg* a) { fn(a[0].i, a[1].i); }}
#define TWO_LAYERS_INT(id, fn) \
  {id, #fn, 3, {L(0), L(1), I(2)}, [](const Arg* a) { fn(a[0].i, a[1].i, a[2].i); }}
#define TWO_LAYERS_3REAL(id, fn) \
  {id, #fn, 5, {L(0), L(1), R(2), R(3), R(4)}, [](const Arg* a) { fn(a[0].i, a[1].i, a[2].f, a[3].f, a[4].f); }}

}  // namespace

// The table is bound to a reference of the declared size below, so a missing or extra row does not
// compile (a sized array would fill a missing row with zeros).
// clang-format off
const Operation kRows[] = {
  {0, "subPlasma", 5, {L(0), I(1), I(2), I(3), F(4)},
   [](const Arg* a) { subPlasma(a[0].i, a[1].i, a[2].i, a[3].i, a[4].b); }},
  {1, "sinePlasma", 4, {L(0), R(1), R(2), R(3)},
   [](const Arg* a) { sinePlasma(a[0].i, a[1].f, a[2].f, a[3].f); }},
  {2, "perlinNoise", 7, {L(0), I(1), I(2), I(3), I(4), I(5), F(6)},
   [](const Arg* a) { perlinNoise(a[0].i, a[1].i, a[2].i, a[3].i, a[4].i, a[5].i, a[6].b); }},
  {3, "particle", 2, {L(0), R(1)}, [](const Arg* a) { particle(a[0].i, a[1].f); }},
  {4, "colorLayer", 4, {L(0), I(1), I(2), I(3)},
   [](const Arg* a) { colorLayer(a[0].i, a[1].i, a[2].i, a[3].i); }},
  {5, "checkerBoardLayer", 9, {L(0), I(1), I(2), I(3), I(4), I(5), I(6), I(7), I(8)},
   [](const Arg* a) {
     // Nine arguments are the most of any row and fill the Arg[9] arrays completely; a longer row
     // needs those arrays enlarged.
     checkerBoardLayer(a[0].i, a[1].i, a[2].i, a[3].i, a[4].i, a[5].i, a[6].i, a[7].i, a[8].i);
   }},
  {6, "blobsLayer", 4, {L(0), I(1), I(2), F(3)},
   [](const Arg* a) { blobsLayer(a[0].i, a[1].i, a[2].i, a[3].b); }},
  {7, "mandelBrot", 6, {L(0), R(1), D(3, 1), R(2), D(4, 2), kBailout},
   [](const Arg* a) { mandelBrot(a[0].i, a[1].f, a[2].f, a[3].f, a[4].f, a[5].f); }},
  {8, "cellMachine", 3, {L(0), I(1), I(2)}, [](const Arg* a) { cellMachine(a[0].i, a[1].i, a[2].i); }},
  COMBINER(10, addLayers),
  COMBINER(11, mulLayers),
  COMBINER(12, randCombineLayers),
  COMBINER(13, minCombineLayers),
  COMBINER(14, maxCombineLayers),
  COMBINER(15, xorLayers),
  COMBINER(16, orLayers),
  COMBINER(17, andLayers),
  TWO_LAYERS_3REAL(20, scaleLayerRGB),
  TWO_LAYERS_3REAL(21, scaleLayerHSV),
  {22, "adjustLayerRGB", 5, {L(0), L(1), I(2), I(3), I(4)},
   [](const Arg* a) { adjustLayerRGB(a[0].i, a[1].i, a[2].i, a[3].i, a[4].i); }},
  TWO_LAYERS_3REAL(23, adjustLayerHSV),
  TWO_LAYERS_3REAL(24, sineLayerRGB),
  TWO_LAYERS(25, equalizeRGB),
  TWO_LAYERS(26, stretchRGB),
  TWO_LAYERS(30, invertLayer),
  TWO_LAYERS(31, embossLayer),
  TWO_LAYERS_INT(32, woodLayer),
  TWO_LAYERS(33, blurLayer),
  TWO_LAYERS(34, sharpenLayer),
  TWO_LAYERS(35, edgeHLayer),
  TWO_LAYERS(36, edgeVLayer),
  TWO_LAYERS_INT(37, motionBlur),
  TWO_LAYERS_INT(38, makeTilable),
  TWO_LAYERS(39, medianLayer),
  {40, "sineDistort", 6, {L(0), L(1), R(2), R(3), R(4), R(5)},
   [](const Arg* a) { sineDistort(a[0].i, a[1].i, a[2].f, a[3].f, a[4].f, a[5].f); }},
  {41, "twirlLayer", 4, {L(0), L(1), R(2), R(3)},
   [](const Arg* a) { twirlLayer(a[0].i, a[1].i, a[2].f, a[3].f); }},
  {42, "mapDistort", 5, {L(0), L(1), L(2), R(3), R(4)},
   [](const Arg* a) { mapDistort(a[0].i, a[1].i, a[2].i, a[3].f, a[4].f); }},
  TWO_LAYERS(43, tileLayer),
  {44, "noiseDistort", 4, {L(0), L(1), I(2), I(3)},
   [](const Arg* a) { noiseDistort(a[0].i, a[1].i, a[2].i, a[3].i); }},
  {45, "moveDistort", 4, {L(0), L(1), I(2), I(3)},
   [](const Arg* a) { moveDistort(a[0].i, a[1].i, a[2].i, a[3].i); }},
  TWO_LAYERS_INT(46, kaleidLayer),
  {47, "tunnelDistort", 3, {L(0), L(1), R(2)},
   [](const Arg* a) { tunnelDistort(a[0].i, a[1].i, a[2].f); }},
  TWO_LAYERS(48, sculptureLayer),
  TWO_LAYERS(49, logPolLayer),
  TWO_LAYERS(50, erodeLayer),
  TWO_LAYERS(51, dilateLayer),
};
// clang-format on
static_assert(std::size(kRows) == kOperationCount, "a row for every operation");

#undef COMBINER
#undef TWO_LAYERS
#undef TWO_LAYERS_INT
#undef TWO_LAYERS_3REAL

const Operation (&kOperations)[kOperationCount] = kRows;

namespace {

// Must be at least the largest id in the table, since IdIndex stores at byId[op.id] without a
// bounds check.
constexpr int kMaxId = 51;

// Gives direct lookup by id. Ids without a row, such as 9 or 27, keep their null pointer; if two
// rows shared an id, the later one would win.
struct IdIndex {
  const Operation* byId[kMaxId + 1] = {};
  IdIndex() {
    for (const Operation& op : kOperations) byId[op.id] = &op;
  }
};

}  // namespace

const Operation* findOperation(int32_t id) {
  // Built on the first call, then reused.
  static const IdIndex index;
  if (id < 0 || id > kMaxId) return nullptr;
  return index.byId[id];
}

// Fills the first argCount entries of out in the row's order and leaves later ones untouched. Only
// a Layer form can fail; entries converted before it stay written, so the caller must discard
// them.
bool convertArguments(const Operation& op, const CommandRecord& record, Arg out[9]) {
  const float* p = record.param;
  for (int n = 0; n < op.argCount; ++n) {
    const ArgSpec& form = op.args[n];
    Arg& a = out[n];
    a = Arg{0, 0.0f, false};
    switch (form.kind) {
      case ArgKind::Layer:
        // NaN names no layer; truncToInt would make it 0 and run the command on layer 0.
        if (std::isnan(p[form.field])) return false;
        // Truncation comes before the range check, so 2.9 names layer 2.
        a.i = truncToInt(p[form.field]);
        if (a.i < 0 || a.i >= kLayerCount) return false;
        break;
      case ArgKind::Int:
        a.i = truncToInt(p[form.field]);
        break;
      case ArgKind::Real:
        a.f = p[form.field];
        break;
      case ArgKind::Flag:
        // Only exactly 1 sets the flag; 0.5, 2 and NaN give false.
        a.b = p[form.field] == 1.0f;
        break;
      case ArgKind::RealDiff:
        a.f = static_cast<float>(static_cast<double>(p[form.field]) - p[form.other]);
        break;
      case ArgKind::Bailout:
        a.f = 16.0f;
        break;
    }
  }
  return true;
}

// False means the operation was not called: unknown id, layers not ready, or a bad layer number.
// True says only that it ran.
bool runCommand(int32_t id, const CommandRecord& record) {
  const Operation* op = findOperation(id);
  if (!op || !layersReady()) return false;
  Arg args[9];
  if (!convertArguments(*op, record, args)) return false;
  op->call(args);
  return true;
}
