// Types of the zolrc package (zolrc.js).

/** Status codes of a parse, as the engine has them. */
export declare const Status: Readonly<{ OK: 0; INVALID: 1; EMPTY: 2; NULL: 3; IO: 4; NOMEM: 5 }>;

/** A format of the engine's table: "lrc", "ttml", "srt", and those a later engine adds. */
export type FormatName = 'lrc' | 'ttml' | 'srt' | (string & {});

export type Role = 'main' | 'background' | 'translation' | 'romanization';

export interface LoadOptions {
  /** Where the module is, when not beside zolrc.js: a URL, its bytes, a Response or a compiled module. */
  wasm?: string | URL | ArrayBuffer | ArrayBufferView | Response | WebAssembly.Module;
}

export interface ParseOptions {
  /** "auto" (the default: by content, LRC when nothing else fits) or a name of formats(). */
  format?: 'auto' | FormatName;
  /** The lenient reading of LRC's common defects; on by default. */
  lenient?: boolean;
  /** Voices, background vocals and translations; on by default. */
  roles?: boolean;
  /**
   * "auto" (the default): UTF-8 as it is, UTF-16 by its byte-order mark, other bytes by the
   * engine's guess; a name ("GB18030", "Shift_JIS", ...), decoded with TextDecoder; null or ""
   * for the bytes as they are. Not asked for a string input.
   */
  encoding?: string | null;
}

export declare class Word {
  /** Start in ms, the offset applied. */
  readonly start: number;
  /** End in ms, at least the start. */
  readonly end: number;
  readonly text: string;
}

export declare class Line {
  /** Start in ms, the offset applied (may be negative). */
  readonly start: number;
  readonly end: number;
  /** The text as the engine holds it: word stamps included (<00:12.00>). */
  readonly text: string;
  /** The text without its stamps. */
  readonly plainText: string;
  /** The timed words; empty for a line without stamps. */
  readonly words: readonly Word[];
  readonly role: Role;
  /** The index of the line this one goes with; -1 for a main line. */
  readonly parent: number;
  /** The voice id ("v1"), or null. */
  readonly voice: string | null;
  /** The language ("de"), or null. */
  readonly lang: string | null;
}

export interface Voice {
  id: string;
  name: string | null;
  type: string | null;
}

export declare class Lyrics {
  /** A Status code: 0 when a timed line was found. */
  readonly status: number;
  /** Why the parse failed, "" when it did not. */
  readonly error: string;
  readonly lines: readonly Line[];
  readonly metadata: Readonly<{ ti?: string; ar?: string; al?: string; by?: string }>;
  /** Every other tag, as read ("length:03:20", "re:tool"). */
  readonly otherTags: readonly string[];
  /** Texts that no line holds (text after tags without a time tag). */
  readonly droppedTexts: number;
  /** The accepted offset in ms, already applied to every time. */
  readonly offset: number;
  /** Tolerated defects, each starting with a category ("lenient:", "encoding:", ...). */
  readonly warnings: readonly string[];
  /** The voices, in order of first use (a result read without roles has none). */
  readonly voices: readonly Voice[];
  /** The line to show at ms (main lines only), -1 before every line. */
  lineAt(ms: number): number;
  /** The word of line `line` being sung at ms, -1 when none. */
  wordAt(line: number, ms: number): number;
  /** The result written in a format of formats(); null when it cannot be written exactly. */
  to(format: FormatName): string | null;
}

export type Input = Uint8Array | ArrayBuffer | ArrayBufferView | string;

/** Loads the WebAssembly module; once, every later call returns the same promise. */
export declare function load(options?: LoadOptions): Promise<typeof import('./zolrc.js').default>;
/** Parses lyrics. A failed parse is a result with its status and error; bad arguments throw a TypeError. */
export declare function parse(input: Input, options?: ParseOptions): Lyrics;
/** The format the bytes are in, from their start, or null. */
export declare function detectFormat(input: Input, fileName?: string | null): FormatName | null;
/** The engine's guess at the encoding of the bytes ("UTF-8", "GB18030", ...), or null. */
export declare function guessEncoding(input: Input): string | null;
/** The featured artists a title names. */
export declare function titleArtists(title: string): string[];
/** The title without track number, brackets, featured artists or web address. */
export declare function cleanTitle(title: string): string;
export interface RankOptions {
  /** The language the host prefers ("en", which also takes "en-GB"); null or "" for none. */
  lang?: string | null;
  /** The host's order of extensions (".lrc,.ttml"), which alone decides which go; null for the engine's order. */
  extensions?: string | null;
}
/**
 * Of `names` (a listing of the song's folder, relative to it: "Song.lrc", "Lyrics/Song.ttml"),
 * those that go with the song `songName`, best first: the richest format, then the language, the
 * folder, the case, then the order of `names`.
 */
export declare function rankLyrics(songName: string, names: Iterable<string>, options?: RankOptions): string[];
/** The names of the formats the engine reads and writes. */
export declare function formats(): FormatName[];
/** The format a file name's extension stands for ("song.ttml" gives "ttml"), or null. */
export declare function formatOfName(fileName: string): FormatName | null;
/** The module's linear memory and the bytes its allocator holds now: both stay level parse after parse. */
export declare function memoryUsage(): { wasm: number; heap: number };

declare const zolrc: {
  load: typeof load;
  parse: typeof parse;
  detectFormat: typeof detectFormat;
  guessEncoding: typeof guessEncoding;
  titleArtists: typeof titleArtists;
  cleanTitle: typeof cleanTitle;
  rankLyrics: typeof rankLyrics;
  formats: typeof formats;
  formatOfName: typeof formatOfName;
  memoryUsage: typeof memoryUsage;
  Status: typeof Status;
  Lyrics: typeof Lyrics;
  Line: typeof Line;
  Word: typeof Word;
};
export default zolrc;
