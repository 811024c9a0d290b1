// The one definition of stb_image's PNG reader for gifkit and its fuzz target.
//
// It lives in a file of its own so that the fuzz build can compile it without
// the sanitizer's non-null-argument check: at the end of some streams the
// reader calls memcpy(buffer, p, 0) with a null buffer, which copies nothing
// and is harmless in practice, but would stop every fuzz run that reaches it
// and make the run's outcome depend on chance. Our own code keeps every check.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
