/*
 * Shrinks each entry to a square thumbnail, places the thumbnails in a labelled grid and writes
 * the grid as one PNG. Alpha is resolved per source pixel while shrinking, and the canvas becomes
 * bytes only at the end.
 */
#include "contact_sheet.h"

#include "canvas.h"
#include "png_out.h"
#include "text_render.h"

namespace {
constexpr int kThumb = 224;
constexpr int kLabel = 22;
constexpr int kColumns = 6;
}  // namespace

bool writeContactSheet(const std::string& path, const std::vector<SheetEntry>& entries, std::string& error) {
  // Rounds up, so 7 entries take (7 + 5) / 6 = 2 rows.
  const int rows = (static_cast<int>(entries.size()) + kColumns - 1) / kColumns;
  Canvas sheet = makeCanvas(kColumns * (kThumb + 8) + 8, rows * (kThumb + kLabel + 8) + 8);
  for (auto& p : sheet.rgb) p = v3(0.12);
  TextStyle style;
  style.font = "DejaVuSans.ttf";
  style.size = 14;
  for (size_t k = 0; k < entries.size(); ++k) {
    const SheetEntry& e = entries[k];
    const int ox = 8 + static_cast<int>(k % kColumns) * (kThumb + 8);
    const int oy = 8 + static_cast<int>(k / kColumns) * (kThumb + kLabel + 8);
    for (int y = 0; y < kThumb; ++y)
      for (int x = 0; x < kThumb; ++x) {
        // Box filter over the source pixels that fall into this thumbnail pixel.
        const int x0 = x * e.size / kThumb, x1 = std::max(x0 + 1, (x + 1) * e.size / kThumb);
        // The max keeps at least one source row when the picture is smaller than the thumbnail: at
        // size 112, y = 0 gives 0..0, widened to 0..1, so n is never zero.
        const int y0 = y * e.size / kThumb, y1 = std::max(y0 + 1, (y + 1) * e.size / kThumb);
        Vec3 sum{};
        int n = 0;
        const bool light = ((x / 14) + (y / 14)) % 2 == 0;
        const Vec3 back = e.alpha == SheetAlpha::None ? v3(0) : v3(light ? 0.32 : 0.22);
        for (int sy = y0; sy < y1; ++sy)
          for (int sx = x0; sx < x1; ++sx) {
            // The same index reads the mask, which must therefore match the picture's size.
            const size_t i = (static_cast<size_t>(sy) * e.size + sx) * 3;
            Vec3 c{e.rgb[i] / 255.0, e.rgb[i + 1] / 255.0, e.rgb[i + 2] / 255.0};
            double a = 1;
            // The picture's own blue channel doubles as its opacity.
            if (e.alpha == SheetAlpha::Own) a = e.rgb[i + 2] / 255.0;
            // Without mask data the picture stays opaque.
            if (e.alpha == SheetAlpha::Mask && !e.mask.empty()) a = e.mask[i + 2] / 255.0;
            sum += mix(back, c, a);
            ++n;
          }
        sheet.at(ox + x, oy + y) = sum / n;
      }
    // A failed label ends the call before any PNG is written.
    if (!drawText(sheet, style, e.label, ox + 2, oy + kThumb + 16, v3(0.9), error)) return false;
  }
  const auto bytes = canvasBytes(sheet);
  return writePng(path, sheet.width, sheet.height, 3, bytes.data(), error);
}
