// hwl: the wavelet image codec on the command line.
//
//   hwl decode IN.hwl OUT.png|OUT.ppm|OUT.pgm
//   hwl encode IN OUT.hwl [--levels L] [--bits B | --bits BY,BU,BV] [--threshold T] [--grey]
//   hwl info IN.hwl [--compare REFERENCE]
//
// Exit status: 0 on success (and for --help, which prints to standard output), 64 for a usage
// error (a wrong argument, including an output name of an unknown type), 3 for a picture file
// (not .hwl) that cannot be read or written, otherwise the codec's result code: 2 a .hwl input
// that cannot be opened, 71 not enough memory, 100 a file shorter than its header announces, 101
// a .hwl output that cannot be created or written, 120 and 121 a .hwl file the decoder refuses,
// 122 a picture or settings the format cannot hold (a size that is too large or not a multiple of
// 2^(L+1), however it arises). Special files (FIFOs, devices, folders) are refused as inputs.
// Every output is written to a temporary file beside it and renamed into place when complete.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coding.h"
#include "hwl.h"
#include "picture_io.h"

namespace {

constexpr int kUsageError = 64;
constexpr int kPictureError = 3;  // a picture file (not .hwl) that cannot be read or written

const char kUsage[] =
    "usage:\n"
    "  hwl decode IN.hwl OUT.png|OUT.ppm|OUT.pgm\n"
    "  hwl encode IN.png|IN.ppm|IN.pgm OUT.hwl [--levels L] [--bits B | --bits BY,BU,BV]\n"
    "             [--threshold T] [--grey]\n"
    "  hwl info IN.hwl [--compare REFERENCE]\n"
    "\n"
    "encode: width and height must be multiples of 2^(L+1). Defaults: L = 4 (or the most the\n"
    "size allows), bits 7,5,5 (Y, U, V; 1 to 8), threshold 4 (detail coefficients with\n"
    "|c| <= T are dropped before quantising; 0 keeps them all), colour unless the input is grey\n"
    "or --grey. The defaults give about 40 dB PSNR at 2 bits per pixel on natural pictures.\n"
    "\n"
    "Exit status: 0 done, 64 usage error, 3 a picture file that cannot be read or written,\n"
    "2 a .hwl file that cannot be opened, 100 one that is cut short, 120-122 refusals by the\n"
    "format, 71 not enough memory, 101 a .hwl file that cannot be written.\n";

int usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "hwl: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return kUsageError;
}

int fail(const HwlResult& result) {
  std::fprintf(stderr, "hwl: %s\n", result.message.c_str());
  return result.code;
}

int failPicture(const std::string& message) {
  std::fprintf(stderr, "hwl: %s\n", message.c_str());
  return kPictureError;
}

// Decoded pixels as an interleaved grey or RGB picture.
Picture toPicture(const HwlHeader& header, const std::vector<uint8_t>& pixels) {
  Picture p;
  p.width = header.width;
  p.height = header.height;
  const size_t total = static_cast<size_t>(p.width) * p.height;
  if (header.depth == 8) {
    p.channels = 1;
    p.pixels = pixels;
    return p;
  }
  p.channels = 3;
  p.pixels.resize(total * 3);
  for (size_t i = 0; i < total; ++i) {
    p.pixels[3 * i + 0] = pixels[4 * i + 2];
    p.pixels[3 * i + 1] = pixels[4 * i + 1];
    p.pixels[3 * i + 2] = pixels[4 * i + 0];
  }
  return p;
}

int decodeCommand(const std::vector<std::string>& args) {
  if (args.size() != 2) return usage("decode takes an input and an output file");
  // The output's name is checked before the decode, which may take seconds; for .pgm that needs
  // the header's depth.
  std::string error;
  if (!canWritePicture(args[1], 1, error)) return usage(error);
  if (!canWritePicture(args[1], 3, error)) {  // .pgm, for grey files only
    HwlHeader header;
    const HwlResult read = readHwlHeader(args[0], header);
    if (!read.ok()) return fail(read);
    if (header.depth == 24) return usage(error);
  }
  HwlHeader header;
  std::vector<uint8_t> pixels;
  HwlResult result = decodeHwl(args[0], header, pixels);
  if (!result.ok()) return fail(result);
  if (!writePicture(args[1], toPicture(header, pixels), error)) return failPicture(error);
  return 0;
}

// Refusals of the picture's size are the format's (122), whichever check meets them first.
int failSize(const std::string& message) { return fail({kHwlBadArgument, message}); }

bool parseInt(const std::string& text, int low, int high, int& value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < low || v > high) return false;
  value = static_cast<int>(v);
  return true;
}

int encodeCommand(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  HwlEncodeSettings settings;
  bool levelsGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--levels") {
      if (!hasValue || !parseInt(args[++i], 0, kHwlMaxLevels, settings.levels))
        return usage("--levels needs a number from 0 to 16");
      levelsGiven = true;
    } else if (a == "--bits") {
      if (!hasValue) return usage("--bits needs B or BY,BU,BV");
      const std::string v = args[++i];
      std::vector<std::string> parts;
      for (size_t start = 0;;) {
        const size_t comma = v.find(',', start);
        parts.push_back(v.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      if (parts.size() != 1 && parts.size() != 3) return usage("--bits needs B or BY,BU,BV");
      for (int c = 0; c < 3; ++c)
        if (!parseInt(parts[parts.size() == 1 ? 0 : c], 1, 8, settings.valueBits[c]))
          return usage("--bits values must be 1 to 8");
    } else if (a == "--threshold") {
      char* end = nullptr;
      if (!hasValue) return usage("--threshold needs a number");
      settings.threshold = std::strtod(args[++i].c_str(), &end);
      if (*end != '\0' || !(settings.threshold >= 0) || std::isinf(settings.threshold))
        return usage("--threshold needs a number >= 0");
    } else if (a == "--grey") {
      settings.grey = true;
    } else if (a.size() > 1 && a[0] == '-' && a.rfind("--", 0) == 0) {
      return usage("unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) return usage("encode takes an input picture and an output .hwl file");

  Picture picture;
  std::string error;
  bool sizeRefused = false;
  if (!readPicture(files[0], picture, error, &sizeRefused))
    return sizeRefused ? failSize(error) : failPicture(error);
  if (!levelsGiven) {
    const int fits = hwlMaxLevels(picture.width, picture.height);
    if (fits < 0)
      return failSize(files[0] + ": picture size " + std::to_string(picture.width) + "x" +
                      std::to_string(picture.height) +
                      " cannot be encoded: width and height must both be even (multiples of "
                      "2^(L+1) for L levels)");
    if (fits < settings.levels) settings.levels = fits;
  }
  HwlEncodeStats stats;
  HwlResult result = encodeHwlFile({picture.width, picture.height, picture.channels,
                                    picture.pixels.data()},
                                   settings, files[1], &stats);
  if (!result.ok()) {
    if (result.code == kHwlBadArgument || result.code == kHwlNoMemory)
      result.message = files[0] + ": " + result.message;
    return fail(result);
  }
  struct stat st;
  const long long bytes = stat(files[1].c_str(), &st) == 0 ? st.st_size : -1;
  const bool grey = picture.channels == 1 || settings.grey;
  std::printf("%s: %dx%d %s, levels %d, bits %d", files[1].c_str(), picture.width, picture.height,
              grey ? "grey" : "colour", settings.levels, settings.valueBits[0]);
  if (!grey) std::printf(",%d,%d", settings.valueBits[1], settings.valueBits[2]);
  std::printf(", %lld bytes (%.3f bits per pixel), %.1f%% zero coefficients\n", bytes,
              bytes * 8.0 / (double(picture.width) * picture.height),
              100.0 * stats.zeroCoefficients / double(stats.coefficients));
  return 0;
}

int infoCommand(const std::vector<std::string>& args) {
  std::string reference;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--compare") {
      if (i + 1 >= args.size()) return usage("--compare needs a reference picture");
      reference = args[++i];
    } else if (args[i].rfind("--", 0) == 0) {
      return usage("unknown option " + args[i]);
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 1) return usage("info takes one .hwl file");
  const std::string& file = files[0];

  HwlHeader h;
  HwlResult result = readHwlHeader(file, h);
  if (!result.ok()) return fail(result);
  // A header the decoder refuses is refused before any of it is shown: its fields are as likely
  // to be some other file's bytes (a texture script, a PNG) as a damaged picture's.
  const std::string problem = checkHwlHeader(h);
  if (!problem.empty()) {
    const bool depth = h.depth != 8 && h.depth != 24;
    std::string message = file + ": " + problem;
    if (std::memcmp(h.magic, "HWL", 3) != 0) message += "; the file does not begin with HWL";
    return fail({depth ? kHwlDepthNotDecoded : kHwlBadHeader, message});
  }
  struct stat st;
  const long long size = stat(file.c_str(), &st) == 0 ? st.st_size : -1;
  const int channels = h.depth == 24 ? 3 : 1;
  std::printf("file        %s (%lld bytes)\n", file.c_str(), size);
  std::printf("magic       %.3s\n", h.magic);
  std::printf("size        %dx%d\n", int(h.width), int(h.height));
  std::printf("depth       %d (%s)\n", int(h.depth), channels == 1 ? "grey" : "colour");
  std::printf("levels      %d (%d transform levels)\n", int(h.levels), int(h.levels) + 1);
  std::printf("bits/pixel  %.3f\n", size * 8.0 / (double(h.width) * h.height));

  HwlHeader again;
  std::vector<int32_t> planes[3];
  ScaleTable tables[3];
  result = readHwlStreams(file, again, planes, tables);
  const char* names[3] = {channels == 3 ? "Y" : "grey", "U", "V"};
  for (int c = 0; c < channels; ++c) {
    // In 64 bits: a count near 2^32 would wrap the byte sizes.
    const unsigned long long symbols = h.symbolCount[c], values = h.valueCount[c];
    std::printf("channel %-4s valueBits %d, %llu symbols (%llu bytes), %llu values (%llu bytes)\n",
                names[c], int(h.valueBits[c]), symbols, (symbols + 3) / 4, values,
                (values * h.valueBits[c] + 7) / 8);
    if (result.ok()) {
      std::printf("            scales");
      for (int i = 0; i < h.levels + 2; ++i) std::printf(" %.6g", tables[c][i]);
      std::printf("\n            zero coefficients %.1f%%\n",
                  100.0 * countZeroCoefficients(planes[c].data(), h.width, h.height) /
                      (double(h.width) * h.height));
    }
  }
  if (!result.ok()) return fail(result);
  if (reference.empty()) return 0;

  std::vector<uint8_t> pixels;
  result = decodeHwl(file, h, pixels);
  if (!result.ok()) return fail(result);
  Picture decoded = toPicture(h, pixels), ref;
  std::string error;
  if (!readPicture(reference, ref, error)) return failPicture(error);
  if (ref.width != decoded.width || ref.height != decoded.height)
    return failPicture(reference + ": size " + std::to_string(ref.width) + "x" +
                       std::to_string(ref.height) + " differs from " + file + "'s " +
                       std::to_string(decoded.width) + "x" + std::to_string(decoded.height));
  // Grey against colour compares each of R, G, B with the grey value.
  const size_t total = static_cast<size_t>(ref.width) * ref.height;
  const int compared = ref.channels == 3 || decoded.channels == 3 ? 3 : 1;
  double sum = 0;
  int worst = 0;
  for (size_t i = 0; i < total; ++i)
    for (int c = 0; c < compared; ++c) {
      const int a = decoded.pixels[i * decoded.channels + (decoded.channels == 3 ? c : 0)];
      const int b = ref.pixels[i * ref.channels + (ref.channels == 3 ? c : 0)];
      sum += double(a - b) * (a - b);
      worst = std::max(worst, std::abs(a - b));
    }
  const double mse = sum / (double(total) * compared);
  if (mse == 0)
    std::printf("compare     %s: identical (PSNR infinite)\n", reference.c_str());
  else
    std::printf("compare     %s: PSNR %.2f dB, mean squared error %.3f, largest difference %d\n",
                reference.c_str(), 10 * std::log10(255.0 * 255.0 / mse), mse, worst);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage("");
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 || command == "help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  if (command == "decode") return decodeCommand(args);
  if (command == "encode") return encodeCommand(args);
  if (command == "info") return infoCommand(args);
  return usage("unknown command " + command);
}
