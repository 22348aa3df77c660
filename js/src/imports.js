// What the module imports from the glue, named for emscripten's check of
// undefined symbols only: a standalone module keeps none of this, and
// js/zolrc.js gives the real functions at instantiation.
mergeInto(LibraryManager.library, { decode: function () {}, random: function () {} });
