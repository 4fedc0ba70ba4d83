/*
 * Checks that an RGBA buffer matches the given size, opens the output file and hands libpng one
 * pointer per pixel row. libpng failures are caught inside encode(), which returns false and
 * leaves the reason in the job record; writeRgbaPng() turns that into an IOError once the C code
 * is done. No C++ exception therefore has to pass through libpng.
 */
#include "png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/file_errors.h"

namespace kestrum::tools {
namespace {

// libpng reports errors by longjmp to the set-up point; this frame holds only
// plain values so that jumping out of it skips no destructor.
struct PngJob {
  FILE* file;
  png_uint_32 width;
  png_uint_32 height;
  // Points at the caller's row table, which leads into the caller's pixels; both must last until
  // encode() returns.
  png_const_bytep const* rows;
  char error[256];
};

// libpng requires that an error handler does not return, hence the jump. The message is copied
// into the job first and cut at 255 characters.
void onError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->error, sizeof job->error, "%s", message);
  png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

bool encode(PngJob& job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, &onError, &onWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // An error in the libpng calls below resumes here with a nonzero setjmp result, so this must
  // precede them. The same branch handles a failed info allocation.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, job.file);
  png_set_IHDR(png, info, job.width, job.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(job.rows));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void writeRgbaPng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba) {
  const auto fail = [&](const std::string& why) { throw IOError("Could not write PNG \"" + path + "\": " + why); };
  if (width <= 0 || height <= 0)
    fail("the picture is empty (" + std::to_string(width) + "x" + std::to_string(height) + ")");
  // Widening before multiplying keeps large sizes from overflowing int. A 2x2 picture must bring
  // 16 bytes.
  if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    fail("pixel count mismatch");

  // The deleter closes the file on the throwing paths too.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) fail(std::strerror(errno));
  std::vector<png_const_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<std::size_t>(y)] = rgba.data() + static_cast<std::size_t>(y) * width * 4;
  // "out of memory" is the reason reported when libpng cannot create its structures and onError()
  // has not replaced the text.
  PngJob job{file.get(), static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), rows.data(),
             "out of memory"};
  if (!encode(job)) fail(job.error);
  // Flushed explicitly because the deleter discards fclose's result; a full disk may only show up
  // here.
  if (std::fflush(file.get()) != 0) fail(std::strerror(errno));
}

}  // namespace kestrum::tools
