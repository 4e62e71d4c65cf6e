// Code above the runtime (object/, util/, view/, the root panel, main) reaches
// the platform only through src/runtime; this header stands in the way of the
// library's own.
#error "<SDL_image.h> is not for code above the runtime: use src/runtime"
