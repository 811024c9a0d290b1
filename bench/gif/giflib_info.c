/* giflib_info FILE: the peer of "gifkit info" as a whole process. Reads the
   file with DGifOpenFileName and DGifSlurp (every frame decoded into its
   indices) and prints the frame count and size, as gifkit info prints its
   summary; exit 1 when giflib rejects the file. */
#include <gif_lib.h>
#include <stdio.h>

int main(int argc, char** argv) {
  int err = 0, ok;
  GifFileType* gif;
  if (argc != 2) return 2;
  gif = DGifOpenFileName(argv[1], &err);
  if (!gif) return 1;
  ok = DGifSlurp(gif) == GIF_OK;
  if (ok) printf("screen: %d x %d\nframes: %d\n", gif->SWidth, gif->SHeight, gif->ImageCount);
  DGifCloseFile(gif, &err);
  return ok ? 0 : 1;
}
