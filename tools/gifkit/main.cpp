// gifkit: inspects GIFs, dumps their frames, writes GIFs.
//
//   gifkit info [--json] FILE
//   gifkit frames FILE -o DIR [--png]
//   gifkit encode IN.png... -o OUT.gif [--rle] [--interlace] [--reduce MODE]
//                 [--dither MODE] [--bits N] [--delay N]
//       one palette PNG alone: its palette as global table, its indices
//       kept, its first fully transparent entry as the transparent colour;
//       full-colour PNGs through colour reduction (default: the web palette,
//       nearest colour), pixels of alpha below 128 transparent; several PNGs
//       as an endlessly looping animation with N hundredths of a second
//       between frames (default 10)
//   gifkit optimize IN.gif -o OUT.gif [--crop] [--merge] [--cleanup]
//                   [--colormap] [--global]
//       the image made smaller, showing the same pixels; all five when none
//       is given; --global folds every table into one only when all colours
//       fit in it
//   gifkit copy IN.gif -o OUT.gif [--rle]
//       every frame re-encoded, with its extensions
//   gifkit render FILE -o DIR [--frames N]
//       each picture the animation shows, composed, as frame-NNN.png (RGBA)
//
// Exit status: 0 on success, 1 with the error's text when the GIF cannot be
// loaded or the output cannot be written, 2 on bad usage. Warnings of the
// reader go to standard error as "gifkit: <severity>: <text>".
//
// JSON of "info --json" (stable; other tools read it):
//   version (the 3 characters after "GIF"), width, height, background_index,
//   aspect_ratio, global_color_table_size, loop_count (null when absent),
//   frame_count, frames[] {index, has_image, left, top, width, height,
//   interlaced, local_color_table_size, transparent, transparent_index (null
//   when not transparent), delay, disposal, user_input, extensions[] {type:
//   graphic_control|comment|plain_text|application, ...}},
//   warnings[] {severity: info|warning|error, message}.
#include "ColorEncode.h"
#include "Describe.h"
#include "OptimizeCommand.h"
#include "PaletteImage.h"
#include "Render.h"
#include "toolkit/base/HostFiles.h"

#include <CLI/CLI.hpp>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace {

// The toolkit's file streams take system names (code page 1252); the
// command line gives the host's.
std::string SysName(const std::string& host) { return hostfiles::SystemName(host); }

struct TLoaded {
  TGIFImage Image;
  std::vector<TWarningRecord> Warnings;
};

void Load(TLoaded& l, const std::string& file) {
  l.Image.OnWarning = [&l](TObject*, TGIFSeverity s, const std::string& m) {
    l.Warnings.push_back({s, m});
    std::cerr << "gifkit: " << SeverityName(s) << ": " << m << "\n";
  };
  TFileStream stream(SysName(file), fmOpenReadShareDenyWrite);
  l.Image.LoadFromStream(stream);
}

// Checked after closing: what the stream still buffers is written (or
// fails to be) only then.
void WriteFile(const fs::path& p, const void* data, std::size_t size) {
  std::ofstream o(p, std::ios::binary);
  o.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  o.close();
  if (!o) throw Exception(FormatMessage1(SFCreateError, p.string()));
}

// An RGBA picture as a PNG file. The PNG is made in memory and written by
// WriteFile, since stb's own file writer does not check its writes.
void WritePng(const fs::path& p, int width, int height, const std::uint8_t* rgba) {
  std::vector<std::uint8_t> png;
  auto append = [](void* context, void* data, int size) {
    auto& bytes = *static_cast<std::vector<std::uint8_t>*>(context);
    const auto* from = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), from, from + size);
  };
  if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba, width * 4))
    throw Exception(FormatMessage1(SFCreateError, p.string()));
  WriteFile(p, png.data(), png.size());
}

int Info(const std::string& file, bool asJson) {
  TLoaded l;
  Load(l, file);
  nlohmann::json info = DescribeImage(l.Image, l.Warnings);
  if (asJson)
    std::cout << info.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  else
    std::cout << DescribeText(info);
  return 0;
}

int Frames(const std::string& file, const std::string& dir, bool png) {
  TLoaded l;
  Load(l, file);
  fs::path out = fs::u8path(dir);
  fs::create_directories(out);
  for (int i = 0; i < l.Image.Images()->Count(); ++i) {
    TGIFSubImage* f = (*l.Image.Images())[i];
    char stem[32];
    std::snprintf(stem, sizeof stem, "frame-%03d", i);
    const std::size_t n = f->GetEmpty() ? 0 : f->DataSize();
    WriteFile(out / (std::string(stem) + ".idx"), f->Data(), n);
    TGIFColorMap* map = f->GetActiveColorMap();
    WriteFile(out / (std::string(stem) + ".pal"), map->Data(), static_cast<std::size_t>(map->Count()) * 3);
    if (png && n != 0) {
      std::vector<std::uint8_t> rgba(n * 4);
      const bool transparent = f->Transparent() && f->GraphicControlExtension();
      const int ti = transparent ? f->GraphicControlExtension()->GetTransparentColorIndex() : -1;
      for (std::size_t p = 0; p < n; ++p) {
        int idx = f->Data()[p];
        TGIFColor c = idx < map->Count() ? map->GetGIFColor(idx) : TGIFColor();
        rgba[p * 4] = c.Red;
        rgba[p * 4 + 1] = c.Green;
        rgba[p * 4 + 2] = c.Blue;
        rgba[p * 4 + 3] = idx == ti ? 0 : 255;
      }
      WritePng(out / (std::string(stem) + ".png"), f->Width(), f->Height(), rgba.data());
    }
  }
  return 0;
}

// The folder part of a system name, with its backslash ("" for none).
std::string FolderOf(const std::string& sysName) {
  std::size_t cut = sysName.find_last_of('\\');
  return cut == std::string::npos ? std::string() : sysName.substr(0, cut + 1);
}

// Written beside the target under a unique name and put in its place only
// when whole: a failed save leaves an existing target as it was. A device,
// pipe or link is written to as it is (renaming over it would replace it).
// Errors name the output as the user gave it.
void Save(TGIFImage& image, const std::string& file, bool rle) {
  if (image.Images()->Count() == 0) throw Exception("The GIF has no images to write");
  image.SetCompression(rle ? gcRLE : gcLZW);
  const std::string target = SysName(file);
  if (hostfiles::IsSpecialFile(target)) {
    image.SaveToFile(target);
    return;
  }
  const std::string temp = hostfiles::CreateUniqueFile(FolderOf(target), "gk~");
  if (temp.empty()) throw Exception(FormatMessage1(SFCreateError, file));
  try {
    image.SaveToFile(temp);
    if (!hostfiles::RenameOver(temp, target)) throw Exception(FormatMessage1(SFCreateError, file));
  } catch (...) {
    hostfiles::EraseFile(temp);
    throw;
  }
}

struct TEncodeArgs {
  std::vector<std::string> Inputs;
  std::string Reduce, Dither;
  int Bits = GIFImageDefaultColorReductionBits;
  int Delay = 10;
};

int Encode(const TEncodeArgs& a, const std::string& out, bool rle, bool interlace) {
  std::vector<std::vector<std::uint8_t>> pngs;
  for (const std::string& in : a.Inputs) {
    TMemoryStream png;
    png.LoadFromFile(SysName(in));
    pngs.push_back(png.Bytes());
  }
  TGIFImage image;
  if (pngs.size() == 1 && IsPalettePNG(pngs[0]) && a.Reduce.empty()) {
    BuildImage(ReadPalettePNG(pngs[0]), interlace, image);
  } else {
    TEncodeSettings settings;
    if (!a.Reduce.empty()) settings.Reduction = ReductionByName(a.Reduce);
    if (!a.Dither.empty()) settings.Dither = DitherByName(a.Dither);
    settings.Bits = a.Bits;
    settings.Delay = a.Delay;
    BuildAnimation(pngs, settings, image);
    for (int i = 0; i < image.Images()->Count(); ++i) (*image.Images())[i]->SetInterlaced(interlace);
  }
  Save(image, out, rle);
  return 0;
}

int Render(const std::string& file, const std::string& dir, int frames) {
  TLoaded l;
  Load(l, file);
  fs::path out = fs::u8path(dir);
  fs::create_directories(out);
  int n = 0;
  RenderAnimation(l.Image, frames, [&](const TRenderedFrame& f) {
    char stem[32];
    std::snprintf(stem, sizeof stem, "frame-%03d.png", n++);
    WritePng(out / stem, f.Width, f.Height, f.Rgba.data());
    std::cout << stem << ": frame " << f.Index << "\n";
  });
  return 0;
}

int Optimize(const std::string& in, const std::string& out, const TOptimizeSettings& settings) {
  TLoaded l;
  Load(l, in);
  if (!OptimizeImage(l.Image, settings) && settings.Global)
    std::cerr << "gifkit: more than 256 colours: the colour tables were kept apart\n";
  Save(l.Image, out, false);
  return 0;
}

int Copy(const std::string& in, const std::string& out, bool rle) {
  TLoaded l;
  Load(l, in);
  Save(l.Image, out, rle);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"gifkit: inspect GIF images and dump their frames"};
  app.require_subcommand(1);

  bool asJson = false, png = false;
  std::string file, dir;
  CLI::App* info = app.add_subcommand("info", "Describe the image, its frames and the reader's warnings");
  info->add_flag("--json", asJson, "Print the description as JSON");
  info->add_option("FILE", file, "GIF file")->required();
  CLI::App* frames = app.add_subcommand("frames", "Write each frame's colour indices and colour table");
  frames->add_option("FILE", file, "GIF file")->required();
  frames->add_option("-o,--output", dir, "Output folder")->required();
  frames->add_flag("--png", png, "Also write frame-NNN.png (RGBA)");
  bool rle = false, interlace = false;
  std::string out;
  TEncodeArgs enc;
  CLI::App* encode = app.add_subcommand("encode", "Write PNGs as a GIF (several as an animation)");
  encode->add_option("IN", enc.Inputs, "PNG files")->required();
  encode->add_option("-o,--output", out, "GIF to write")->required();
  encode->add_flag("--rle", rle, "Run-length codes instead of LZW");
  encode->add_flag("--interlace", interlace, "Store the rows interlaced");
  encode->add_option("--reduce", enc.Reduce,
                     "Colour reduction: none, windows20, windows256, windowsgray, monochrome, grayscale, "
                     "netscape (default), quantize, quantizewindows");
  encode->add_option("--dither", enc.Dither,
                     "Dithering: nearest (default), floydsteinberg, stucki, sierra, jajuni, stevearche, burkes");
  encode->add_option("--bits", enc.Bits, "Colours of quantize as bits per pixel, 3 to 8 (default 8)")
      ->check(CLI::Range(3, 8));
  encode->add_option("--delay", enc.Delay, "Hundredths of a second between frames (default 10)")
      ->check(CLI::Range(0, 65535));
  TOptimizeSettings opt;
  CLI::App* optimize = app.add_subcommand("optimize", "Make a GIF smaller without changing what it shows");
  optimize->add_option("IN", file, "GIF file")->required();
  optimize->add_option("-o,--output", out, "GIF to write")->required();
  optimize->add_flag("--crop", opt.Crop, "Crop transparent borders");
  optimize->add_flag("--merge", opt.Merge, "Make pixels that repeat the previous frame transparent");
  optimize->add_flag("--cleanup", opt.Cleanup, "Drop extensions and flags that change nothing");
  optimize->add_flag("--colormap", opt.ColorMap, "Sort colour tables by use");
  optimize->add_flag("--global", opt.Global, "Fold all colour tables into one global table");
  CLI::App* copy = app.add_subcommand("copy", "Re-encode every frame of a GIF, keeping its extensions");
  copy->add_option("IN", file, "GIF file")->required();
  copy->add_option("-o,--output", out, "GIF to write")->required();
  copy->add_flag("--rle", rle, "Run-length codes instead of LZW");

  int renderFrames = 0;
  CLI::App* render = app.add_subcommand("render", "Write each picture the animation shows as an RGBA PNG");
  render->add_option("FILE", file, "GIF file")->required();
  render->add_option("-o,--output", dir, "Output folder")->required();
  render->add_option("--frames", renderFrames, "Pictures to write, following loops (default: one pass)")
      ->check(CLI::PositiveNumber);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int rc = app.exit(e);
    return rc == 0 ? 0 : 2;
  }
  try {
    if (info->parsed()) return Info(file, asJson);
    if (encode->parsed()) return Encode(enc, out, rle, interlace);
    if (optimize->parsed()) return Optimize(file, out, opt);
    if (copy->parsed()) return Copy(file, out, rle);
    if (render->parsed()) return Render(file, dir, renderFrames);
    return Frames(file, dir, png);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
