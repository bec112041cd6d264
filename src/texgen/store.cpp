#include "store.h"

#include "dispatch.h"
#include "generators.h"
#include "layers.h"


static bool validLayer(int layer) { return layer >= 0 && layer < kLayerCount; }

bool addCommand(int layer, bool execute, int32_t id, const CommandRecord& record, int index) {
  if (!validLayer(layer)) return false;
  LayerHistory& h = commandStore.layer[layer];
  const CommandRecord copy = record;  // `record` may be a slot of this very history
  if (index >= 0) {
    if (index >= kMaxCommands) return false;
    h.ids[index] = id;
    h.records[index] = copy;
    return true;
  }
  // Generators overwrite their whole layer, so whatever was recorded before them is dropped.
  if (id < 10) h.count = 0;
  if (h.count < 0 || h.count >= kMaxCommands) return false;
  h.ids[h.count] = id;
  h.records[h.count] = copy;
  ++h.count;
  if (execute) runCommand(id, copy);
  return true;
}

bool setCommand(int layer, int index, int32_t id, const CommandRecord& record) {
  if (!validLayer(layer) || index < 0 || index >= kMaxCommands) return false;
  commandStore.layer[layer].ids[index] = id;
  commandStore.layer[layer].records[index] = record;
  return true;
}

void replayHistory(int layer, ReplayObserver* observer) {
  if (!validLayer(layer)) return;
  const LayerHistory& h = commandStore.layer[layer];
  const int count = h.count < 0 ? 0 : (h.count > kMaxCommands ? kMaxCommands : h.count);
  for (int n = 0; n < count; ++n) {
    if (observer) observer->before(layer, n);
    runCommand(h.ids[n], h.records[n]);
    if (observer) observer->after(layer, n);
  }
}

bool undoCommand(int layer, bool replay) {
  if (!validLayer(layer)) return false;
  LayerHistory& h = commandStore.layer[layer];
  if (h.count > 0) --h.count;
  if (replay) {
    // No clearing before a replay: the history's first command is a generator that overwrites
    // the layer. An emptied history leaves the layer black.
    if (h.count > 0)
      replayHistory(layer);
    else if (layersReady())
      colorLayer(layer, 0, 0, 0);
  }
  return true;
}
