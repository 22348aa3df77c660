/* zolrc convert: lyrics from one format into another (LRC, TTML, SRT, JSON),
 * with what the target cannot hold said on stderr. */
#define _XOPEN_SOURCE 700
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "cli.h"
#include "zolrc.h"

/* A target: a format of the engine's table (its ZOLRC_FORMAT_* value), or
 * the JSON text, which no parse reads back. */
enum { TO_JSON = -2, TO_NONE = -1 };

static int target_by_name(const char *name) {
  if (strcasecmp(name, "json") == 0) return TO_JSON;
  return format_by_name(name);
}

static int target_by_extension(const char *path) {
  const char *dot = strrchr(path, '.');
  const char *slash = strrchr(path, '/');
  if (dot && (!slash || dot > slash) && strcasecmp(dot, ".json") == 0) return TO_JSON;
  return zolrc_format_of_name(path);
}

static const char *target_label(int target) { return target == TO_JSON ? "JSON" : format_label((uint32_t)target); }

/* What a result holds, as the comparison needs it. */
typedef struct {
  int32_t lines, mains, words, roles[4], voiced, with_lang, voice_details, others;
  int32_t of_background; /* translations and romanizations of background lines */
  /* Owned by the struct and freed by counts_free; NULL when memory ran out, which readers must
     check. */
  int32_t *main_index; /* the index of each main line */
  /* Copies of the ti, ar, al and by tags in that order, NULL where a tag is absent. They must
     outlive the store's result, which the next parse replaces. */
  const char *meta[4];
  int has_offset;
} Counts;

/* Takes its numbers from whatever result the store holds at the moment, so it must run before
   another parse. Each call needs a counts_free. */
static void counts_take(Counts *c) {
  memset(c, 0, sizeof *c);
  c->lines = zolrc_line_count();
  /* The extra element keeps the size above 0 when there are no lines. */
  c->main_index = malloc(sizeof(int32_t) * (size_t)(c->lines + 1));
  for (int32_t i = 0; i < c->lines; i++) {
    const int32_t role = zolrc_line_role(i);
    if (role >= 0 && role < 4) c->roles[role]++;
    /* The index is stored before mains goes up on the next line, so main_index[0..mains) lists the
       main lines in order. */
    if (role == ZOLRC_ROLE_MAIN && c->main_index) c->main_index[c->mains] = i;
    c->mains += role == ZOLRC_ROLE_MAIN;
    c->words += zolrc_line_word_count(i);
    c->voiced += zolrc_line_voice(i) != NULL;
    c->with_lang += zolrc_line_lang(i) != NULL;
    const int32_t parent = zolrc_line_parent(i);
    /* Counts lines attached to a background line that are not background lines themselves. */
    c->of_background += role != ZOLRC_ROLE_BACKGROUND && parent >= 0 && zolrc_line_role(parent) == ZOLRC_ROLE_BACKGROUND;
  }
  /* A voice with both a name and a type counts once. */
  for (int32_t v = 0; v < zolrc_voice_count(); v++) c->voice_details += zolrc_voice_name(v) || zolrc_voice_type(v);
  c->others = zolrc_other_tag_count();
  static const char *const keys[] = {"ti", "ar", "al", "by"};
  for (int k = 0; k < 4; k++) c->meta[k] = zolrc_meta(keys[k]) ? strdup(zolrc_meta(keys[k])) : NULL;
  c->has_offset = zolrc_offset_ms() != 0;
}

static void counts_free(Counts *c) {
  free(c->main_index);
  for (int k = 0; k < 4; k++) free((char *)c->meta[k]);
}

/* A main line as it compares: start, end, plain text, its words. */
typedef struct {
  int32_t start, end, words;
  char *plain;
  char *word_key; /* each word's start, end and text */
} MainLine;

static char *word_key(int32_t i) {
  size_t size = 1;
  /* The 32 spare bytes hold two ints of at most 11 characters each, two blanks and the line feed,
     25 in all. The starting 1 is for the NUL. */
  for (int32_t w = 0; w < zolrc_line_word_count(i); w++) size += strlen(zolrc_line_word_text(i, w)) + 32;
  char *k = malloc(size), *p = k;
  if (!k) return NULL;
  *p = '\0';
  /* A word "la" from 1000 to 1500 ms adds "1000 1500 la" and a line feed, so a change in a time or
     in the text changes the key. A line without words gives an empty key. */
  for (int32_t w = 0; w < zolrc_line_word_count(i); w++)
    p += snprintf(p, size - (size_t)(p - k), "%d %d %s\n", (int)zolrc_line_word_start_ms(i, w),
                  (int)zolrc_line_word_end_ms(i, w), zolrc_line_word_text(i, w));
  return k;
}

/* The counts must come from the result still in the store, as the line indexes in them are used to
   query it. The array is the caller's to free with mains_free, which needs the same number of
   lines. */
static MainLine *mains_take(const Counts *c) {
  /* calloc leaves NULL texts in entries the loop does not fill, so mains_free can run over them. */
  MainLine *m = calloc((size_t)c->mains + 1, sizeof *m);
  for (int32_t k = 0; m && c->main_index && k < c->mains; k++) {
    const int32_t i = c->main_index[k];
    m[k] = (MainLine){zolrc_line_start_ms(i), zolrc_line_end_ms(i), zolrc_line_word_count(i),
                      strdup(zolrc_line_plain_text(i)), word_key(i)};
  }
  return m;
}

static void mains_free(MainLine *m, int32_t n) {
  for (int32_t k = 0; m && k < n; k++) free(m[k].plain), free(m[k].word_key);
  free(m);
}

/* Two absent texts are the same; an absent one and an empty one differ. */
static int same_text(const char *a, const char *b) { return (!a && !b) || (a && b && strcmp(a, b) == 0); }

/* The length of the word stamp at p as the LRC writer spells one (<mm:ss.xx>
 * or <mm:ss.xxx>, minutes in two digits or more), or 0. */
static size_t stamp_at(const char *p) {
  size_t i = 1, minutes = 0, fraction = 0;
  if (p[0] != '<') return 0;
  for (; p[i] >= '0' && p[i] <= '9'; i++) minutes++;
  if (minutes < 2 || p[i] != ':' || !(p[i + 1] >= '0' && p[i + 1] <= '5') || !(p[i + 2] >= '0' && p[i + 2] <= '9') ||
      p[i + 3] != '.')
    return 0;
  for (i += 4; p[i] >= '0' && p[i] <= '9'; i++) fraction++;
  return (fraction == 2 || fraction == 3) && p[i] == '>' ? i + 1 : 0;
}

/* LRC for players that know only lines: what the writer makes of the result
 * without roles (each line timed on its own, a translation after its line
 * at its time, a background line at its own start, no voice prefixes),
 * without the word stamps of its timed lines. A text cannot hold a stamp
 * of its own (it would have been read as one), so every stamp there is a
 * word's. A new buffer, NULL when memory runs out. */
static char *plain_lrc(const char *lrc) {
  char *out = malloc(strlen(lrc) + 1), *w = out;
  int timed = 0, at_line_start = 1;
  for (const char *p = lrc; out && *p;) {
    if (at_line_start) timed = p[0] == '[' && p[1] >= '0' && p[1] <= '9';
    const size_t stamp = timed ? stamp_at(p) : 0;
    if (stamp) {
      p += stamp;
      continue;
    }
    at_line_start = *p == '\n';
    *w++ = *p++;
  }
  if (out) *w = '\0';
  return out;
}

/* The counts of a result whose lines are each a main line of its own, as the
 * plain form writes them: what is compared when it is read back. */
static void counts_flatten(Counts *c) {
  free(c->main_index);
  c->main_index = malloc(sizeof(int32_t) * (size_t)(c->lines + 1));
  for (int32_t i = 0; c->main_index && i < c->lines; i++) c->main_index[i] = i;
  c->mains = c->lines;
  memset(c->roles, 0, sizeof c->roles);
  c->roles[ZOLRC_ROLE_MAIN] = c->lines;
  c->of_background = 0;
}

/* Whether a text, blanks at its ends aside, is in round brackets, ASCII or
 * full width: how the dialects without a field for background vocals mark
 * them (the engine's bracket rule). */
static int in_brackets(const char *s) {
  size_t a = 0, b = strlen(s);
  while (a < b && (s[a] == ' ' || s[a] == '\t')) a++;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) b--;
  const int opens = (b > a && s[a] == '(') || (b - a >= 3 && memcmp(s + a, "\xEF\xBC\x88", 3) == 0);
  const size_t open = s[a] == '(' ? 1 : 3;
  return opens && b - a > open &&
         (s[b - 1] == ')' || (b - a >= open + 3 && memcmp(s + b - 3, "\xEF\xBC\x89", 3) == 0));
}

/* What a dialect writer changed of the source (the store's result) that
 * reading back does not tell: lines before 0 left out, YRC's parentheses in
 * full width, brackets added to background lines, LYS's lines without words. */
typedef struct {
  int32_t before_zero, parens, brackets, wordless;
  int32_t background_words; /* KRC's: written with no background line */
} DialectChanges;

static int is_dialect(int target) {
  return target == (int)ZOLRC_FORMAT_YRC || target == (int)ZOLRC_FORMAT_QRC || target == (int)ZOLRC_FORMAT_KRC ||
         target == (int)ZOLRC_FORMAT_LYS || target == (int)ZOLRC_FORMAT_LYL || target == (int)ZOLRC_FORMAT_ESLRC;
}

static DialectChanges dialect_changes(int target) {
  DialectChanges c = {0, 0, 0, 0, 0};
  if (!is_dialect(target)) return c;
  const int brackets = target != (int)ZOLRC_FORMAT_KRC && target != (int)ZOLRC_FORMAT_LYS;
  for (int32_t i = 0; i < zolrc_line_count(); i++) {
    const int32_t role = zolrc_line_role(i);
    if (role == ZOLRC_ROLE_BACKGROUND && target == (int)ZOLRC_FORMAT_KRC) c.background_words += zolrc_line_word_count(i);
    if (role != ZOLRC_ROLE_MAIN && (role != ZOLRC_ROLE_BACKGROUND || target == (int)ZOLRC_FORMAT_KRC)) continue;
    if (zolrc_line_start_ms(i) < 0) {
      c.before_zero += role == ZOLRC_ROLE_MAIN;
      continue;
    }
    const char *plain = zolrc_line_plain_text(i);
    c.parens += target == (int)ZOLRC_FORMAT_YRC && strpbrk(plain, "()") != NULL;
    c.brackets += brackets && role == ZOLRC_ROLE_BACKGROUND && !in_brackets(plain);
    c.wordless += target == (int)ZOLRC_FORMAT_LYS && zolrc_line_word_count(i) == 0;
  }
  return c;
}

/* Says what reading `written` back as `target` shows the target (named T in
 * the notes) could not hold of the result `before` (its main lines `mains`).
 * Replaces the store's result. */
static void report_losses(const char *in_path, int target, const char *T, const char *written, uint32_t flags,
                          const Counts *before, const MainLine *mains) {
  const uint32_t format = (uint32_t)target;
  const DialectChanges changed = dialect_changes(target);
  const int status = zolrc_parse_ex(written, strlen(written), (flags & ZOLRC_PARSE_ROLES) | format);
  if (status != ZOLRC_OK && status != ZOLRC_ERR_EMPTY) {
    fprintf(stderr, "zolrc: %s: note: the %s written does not read back (%s)\n", in_path, T, zolrc_last_error());
    return;
  }
  Counts after;
  counts_take(&after);
#define SAY(...) (fprintf(stderr, "zolrc: %s: note: ", in_path), fprintf(stderr, __VA_ARGS__), fputc('\n', stderr))
  if (changed.before_zero > 0) SAY("%s has no time before 0: %d lines not written", T, (int)changed.before_zero);
  if (changed.parens > 0)
    SAY("%s has no escape: ( and ) written as \xEF\xBC\x88 and \xEF\xBC\x89 in %d lines", T, (int)changed.parens);
  if (changed.brackets > 0)
    SAY("%s marks background lines by brackets: %d written with brackets added", T, (int)changed.brackets);
  if (changed.wordless > 0)
    SAY("%s times lines by their words: %d lines without words written as one word each", T, (int)changed.wordless);
  /* The words of background lines that are not written go with them. */
  if (after.words < before->words - changed.background_words)
    SAY("%s keeps no word timings: %d words not written", T,
        (int)(before->words - changed.background_words - after.words));
  const int32_t bg_lost = before->roles[ZOLRC_ROLE_BACKGROUND] - after.roles[ZOLRC_ROLE_BACKGROUND];
  if (bg_lost > 0 && target == (int)ZOLRC_FORMAT_SRT && before->of_background > 0)
    SAY("SRT keeps no background lines: %d not written, nor %d translations of them", (int)bg_lost,
        (int)before->of_background);
  else if (bg_lost > 0)
    SAY("%s keeps no background lines: %d not written", T, (int)bg_lost);
  const int32_t tr_before = before->roles[ZOLRC_ROLE_TRANSLATION] + before->roles[ZOLRC_ROLE_ROMANIZATION];
  const int32_t tr_after = after.roles[ZOLRC_ROLE_TRANSLATION] + after.roles[ZOLRC_ROLE_ROMANIZATION];
  if (target == (int)ZOLRC_FORMAT_SRT) {
    if (tr_before > before->of_background)
      SAY("SRT keeps translations and romanizations only as text lines of their cue: %d written so",
          (int)(tr_before - before->of_background));
  } else if (tr_after < tr_before)
    SAY("%s keeps no such translations: %d not written as lines of their own", T, (int)(tr_before - tr_after));
  else if (after.roles[ZOLRC_ROLE_ROMANIZATION] < before->roles[ZOLRC_ROLE_ROMANIZATION])
    SAY("%s tells no romanization from a translation: %d written as translations", T,
        (int)(before->roles[ZOLRC_ROLE_ROMANIZATION] - after.roles[ZOLRC_ROLE_ROMANIZATION]));
  if (target != (int)ZOLRC_FORMAT_SRT && after.of_background < before->of_background)
    SAY("%s keeps no translations of background lines: %d written as translations of a main line", T,
        (int)(before->of_background - after.of_background));
  if (after.voiced < before->voiced)
    SAY("%s keeps no voices on these lines: %d lines lose theirs", T, (int)(before->voiced - after.voiced));
  if (after.voice_details < before->voice_details)
    SAY("%s keeps no voice names or types: %d voices lose them", T, (int)(before->voice_details - after.voice_details));
  if (after.with_lang < before->with_lang)
    SAY("%s keeps no languages on these lines: %d lines lose theirs", T, (int)(before->with_lang - after.with_lang));
  static const char *const keys[] = {"ti", "ar", "al", "by"};
  char lost[32] = "", empty[32] = "";
  for (int k = 0; k < 4; k++) {
    if (!before->meta[k] || same_text(before->meta[k], after.meta[k])) continue;
    /* An empty value may be written as an empty element, or not at all: either way it reads back as none. */
    char *list = before->meta[k][0] || after.meta[k] ? lost : empty;
    snprintf(list + strlen(list), sizeof lost - strlen(list), "%s%s", list[0] ? ", " : "", keys[k]);
  }
  if (lost[0]) SAY("%s keeps no such metadata: %s not written", T, lost);
  if (empty[0]) SAY("%s keeps no empty metadata: %s read back as not set", T, empty);
  if (before->has_offset && !after.has_offset) SAY("%s keeps no offset: the times are written with it applied", T);
  if (after.others < before->others)
    SAY("%s keeps no such tags: %d other tags not written", T, (int)(before->others - after.others));
  /* SRT writes a time before 0 as 0: counted from the source's own times, said once. */
  int32_t below_zero = 0;
  for (int32_t k = 0; target == (int)ZOLRC_FORMAT_SRT && mains && k < before->mains; k++)
    below_zero += (mains[k].start < 0) + (mains[k].end < 0);
  if (below_zero) SAY("SRT has no time before 0, so times before it are written as 0: %d", (int)below_zero);
  if (after.mains != before->mains) {
    if (after.mains + changed.before_zero != before->mains)
      SAY("%s reads back %d main lines where the source has %d", T, (int)after.mains, (int)before->mains);
  } else {
    MainLine *now = mains_take(&after);
    int32_t ends = 0, starts = 0, texts = 0, words = 0;
    for (int32_t k = 0; now && k < after.mains; k++) {
      /* In SRT a time before 0 comes back as 0: said above. */
      const int srt = target == (int)ZOLRC_FORMAT_SRT;
      starts += now[k].start != mains[k].start && !(srt && mains[k].start < 0 && now[k].start == 0);
      ends += now[k].end != mains[k].end && !(srt && mains[k].end < 0 && now[k].end == 0);
      /* In SRT a cue's text holds the translations too: said above. */
      /* YRC's parentheses are said above. */
      const int parens = changed.parens && strpbrk(mains[k].plain, "()");
      if ((target != (int)ZOLRC_FORMAT_SRT || tr_before == 0) && !parens) texts += !same_text(now[k].plain, mains[k].plain);
      if (now[k].words == mains[k].words && !parens) words += !same_text(now[k].word_key, mains[k].word_key);
    }
    mains_free(now, after.mains);
    if (starts) SAY("%s reads %d lines back at other times", T, (int)starts);
    if (ends) SAY("%s keeps no line ends of their own: %d lines end otherwise when read back", T, (int)ends);
    if (texts && is_dialect(target))
      SAY("%s reads %d line texts back otherwise (line breaks as spaces, texts that would read as stamps left out)", T,
          (int)texts);
    else if (texts)
      SAY("%s reads %d line texts back otherwise (blanks at their ends, line feeds)", T, (int)texts);
    if (words) SAY("%s reads the word timings of %d lines back otherwise", T, (int)words);
  }
#undef SAY
  counts_free(&after);
}

/* What the reading itself gave up, as its warnings count it: words whose end
 * passes the next word's start, cut there (TTML and the dialects). */
static void report_reading(const char *in_path) {
  static const char kCut[] = ": word ends cut at the next word: ";
  for (int32_t i = 0; i < zolrc_warning_count(); i++) {
    /* A reader's own warning: its format's name, then the count. */
    const char *w = zolrc_warning(i), *cut = strstr(w, kCut);
    if (cut && (size_t)(cut - w) == strcspn(w, ": "))
      fprintf(stderr, "zolrc: %s: note: word ends cut at the next word: %s\n", in_path, cut + sizeof kCut - 1);
  }
}

int cmd_convert(int argc, char **argv) {
  const char *path = NULL, *out = NULL, *encoding = "auto";
  int target = TO_NONE;
  int force = 0, any_owner = 0, payload = -1, ttml_inline = 0, plain = 0;
  uint32_t flags = ZOLRC_PARSE_LENIENT | ZOLRC_PARSE_ROLES | ZOLRC_FORMAT_AUTO;
  Args a = args_start("convert", argc, argv);
  while (args_next(&a)) {
    if (a.operand) {
      if (path) return usage_error("convert", "convert takes one IN");
      path = a.operand;
    } else if (arg_help(&a)) {
      return fputs(kConvertHelp, stdout), 0;
    } else if (arg_value(&a, "--to")) {
      if ((target = target_by_name(a.value)) == TO_NONE) {
        char what[256];
        format_names(what, sizeof what, "--to takes ", "json");
        return usage_error("convert", what);
      }
    } else if (arg_value(&a, "-o") || arg_value(&a, "--output")) {
      out = a.value;
    } else if (arg_flag(&a, "--force")) {
      force = 1;
    } else if (arg_flag(&a, "--any-owner")) {
      any_owner = 1;
    } else if (arg_flag(&a, "--plain")) {
      plain = 1;
    } else if (arg_flag(&a, "--strict")) {
      flags &= ~(uint32_t)ZOLRC_PARSE_LENIENT;
    } else if (arg_flag(&a, "--ttml-inline")) {
      ttml_inline = 1;
    } else if (arg_flag(&a, "--no-roles")) {
      flags &= ~(uint32_t)ZOLRC_PARSE_ROLES;
    } else if (arg_value(&a, "--payload")) {
      if ((payload = parse_payload(a.value)) < 0) return usage_error("convert", "--payload takes a payload's number (0, 1, ...)");
    } else if (arg_format(&a, &flags)) {
      continue;
    } else if (!arg_encoding(&a, &encoding)) {
      return arg_unknown(&a);
    }
  }
  if (a.failed) return EXIT_USAGE;
  if (!path) return usage_error("convert", "convert needs an IN file, or - for standard input");
  if (target == TO_NONE && out) target = target_by_extension(out);
  if (target == TO_NONE)
    return usage_error("convert", out ? "OUT's extension names no format: give --to FORMAT"
                                      : "convert needs --to, or an OUT whose extension names the format");
  if (ttml_inline && target != (int)ZOLRC_FORMAT_TTML) return usage_error("convert", "--ttml-inline is for a TTML target");
  if (plain && target != (int)ZOLRC_FORMAT_LRC) return usage_error("convert", "--plain is for LRC (--to lrc)");
  if (out && output_taken(out, force)) return 1;
  int parsed = 0;
  const int status = load_lyrics_payload(path, encoding, flags, payload, &parsed);
  if (status != ZOLRC_OK) return status;
  const int roles = (flags & ZOLRC_PARSE_ROLES) != 0;
  const char *text = target == TO_JSON ? zolrc_result_json_ex(ZOLRC_JSON_WORDS | (roles ? ZOLRC_JSON_ROLES : 0))
                     : target == (int)ZOLRC_FORMAT_LRC ? zolrc_result_lrc(roles && !plain ? ZOLRC_LRC_ROLES : 0)
                     : target == (int)ZOLRC_FORMAT_TTML ? zolrc_result_ttml(ttml_inline ? ZOLRC_TTML_INLINE : 0)
                                                        : zolrc_result_format((uint32_t)target, 0);
  if (!text) {
    fprintf(stderr, "zolrc: %s: cannot be written as %s: %s\n", path, target_label(target),
            target == TO_JSON                  ? "its text is not well-formed UTF-8"
            : target == (int)ZOLRC_FORMAT_LRC  ? "its times span more than LRC can write"
            : target == (int)ZOLRC_FORMAT_SRT  ? "out of memory"
            : target == (int)ZOLRC_FORMAT_TTML ? "a time before 0, or text that is not UTF-8 XML can carry"
                                               : "it holds what this format cannot write");
    return 1;
  }
  char *written = plain ? plain_lrc(text) : strdup(text);
  if (!written) return fprintf(stderr, "zolrc: %s: out of memory\n", path), ZOLRC_ERR_NOMEM;
  report_reading(path);
  /* A text that its content does not tell (ESLRC of mostly line-timed lines
   * looks like LRC) is read as meant only by its name or by --format. */
  if (target != TO_JSON && target != (int)ZOLRC_FORMAT_LRC && written[0] &&
      zolrc_detect_format(written, strlen(written)) != target) {
    const char *name = format_name((uint32_t)target);
    fprintf(stderr, "zolrc: %s: note: this %s is told from other formats only by its name: keep the .%s extension, "
            "or read it with --format %s\n", path, target_label(target), name, name);
  }
  if (target != TO_JSON) {
    Counts before;
    counts_take(&before);
    char label_text[16];
    snprintf(label_text, sizeof label_text, "%s", target_label(target));
    const char *label = label_text;
    if (plain) {
      /* Every line is written as a main line of its own: what goes with
       * another is said here, and the rest is compared line by line. */
      label = "plain LRC";
      const int32_t bg = before.roles[ZOLRC_ROLE_BACKGROUND];
      const int32_t tr = before.roles[ZOLRC_ROLE_TRANSLATION] + before.roles[ZOLRC_ROLE_ROMANIZATION];
      if (bg)
        fprintf(stderr, "zolrc: %s: note: plain LRC writes background lines as lines of their own: %d written so\n",
                path, (int)bg);
      if (tr)
        fprintf(stderr,
                "zolrc: %s: note: plain LRC writes translations and romanizations as lines at their line's time: "
                "%d written so\n",
                path, (int)tr);
      counts_flatten(&before);
    }
    MainLine *mains = mains_take(&before);
    report_losses(path, target, label, written, plain ? flags & ~(uint32_t)ZOLRC_PARSE_ROLES : flags, &before, mains);
    mains_free(mains, before.mains);
    counts_free(&before);
  }
  int result = 0;
  if (!out) {
    fputs(written, stdout);
  } else {
    result = write_output(out, written, force, any_owner);
  }
  free(written);
  return result;
}
