/* zolrc fmt: LRC files written back in one normal form, printed, checked or
 * rewritten in place. A rewrite never loses a file, or anything in it,
 * without saying so: the new text goes to a temporary file beside the old
 * one, is synced, and is renamed over it only when all went well and the
 * file did not change meanwhile. */
#define _XOPEN_SOURCE 700
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli.h"
#include "zolrc.h"

enum Mode { PRINT, WRITE, CHECK };

/* Why a file was not formatted, for the summary. */
enum Reason {
  R_UNREADABLE, R_NOT_PARSED, R_NOT_UNICODE, R_WOULD_LOSE, R_NOT_WRITABLE, R_RETIME, R_REPLACE, R_NOT_REACHED, kReasons
};
static const char *const kReasonNames[kReasons] = {
    "cannot be read",     "does not parse",     "not Unicode",        "would lose something", "cannot be written as LRC",
    "times out of range", "cannot be replaced", "not reached, the output failed"};

typedef struct {
  enum Mode mode;
  int lossy, merge, diff, any_owner;
  const char *encoding;
  uint32_t flags;
  double stretch;   /* --stretch, 1 without */
  long long shift;  /* --shift in ms */
  size_t files, files_done; /* files to print, and printed: a header goes between them */
  size_t changed, unchanged, failed;
  size_t unsynced; /* rewritten, but the folder could not be synced */
  size_t by_reason[kReasons];
} Fmt;

/* Reports a file that could not be formatted; returns 0. */
static int fail(Fmt *f, enum Reason reason, const char *path, const char *why, const char *detail) {
  fprintf(stderr, "zolrc: %s: %s%s%s\n", path, why, detail ? ": " : "", detail ? detail : "");
  f->failed++;
  f->by_reason[reason]++;
  return 0;
}

/* The lenient readings folded into standard LRC: "; read leniently: ...". */
static void print_readings(FILE *to) {
  const char *sep = "; read leniently: ";
  for (int32_t i = 0; i < zolrc_warning_count(); i++) {
    const char *w = zolrc_warning(i);
    if (!lenient_kind(w)) continue;
    fprintf(to, "%s%s", sep, w + 9); /* past "lenient: " */
    sep = "; ";
  }
}

/* What the roles reading gives of the current result, as one string: per
 * line its start, end, role, parent, voice, language, plain text and each
 * word's start, end and text, then the voices in order. NULL when memory
 * runs out. */
static char *roles_signature(void) {
  size_t cap = 256, len = 0;
  char *s = malloc(cap);
  for (int32_t i = 0; s && i <= zolrc_line_count(); i++) {
    const int last = i == zolrc_line_count();
    const char *voice = last ? NULL : zolrc_line_voice(i), *lang = last ? NULL : zolrc_line_lang(i);
    const char *plain = last ? "" : zolrc_line_plain_text(i);
    size_t need = strlen(plain) + (voice ? strlen(voice) : 0) + (lang ? strlen(lang) : 0) + 96;
    const int32_t words = last ? 0 : zolrc_line_word_count(i);
    need += 26 * (size_t)words;
    for (int32_t w = 0; w < words; w++) need += strlen(zolrc_line_word_text(i, w));
    for (int32_t k = 0; last && k < zolrc_voice_count(); k++) need += strlen(zolrc_voice_id(k)) + 1;
    if (len + need > cap) {
      while (len + need > cap) cap *= 2;
      char *grown = realloc(s, cap);
      if (!grown) break;
      s = grown;
    }
    if (last) {
      s[len] = '\0';
      for (int32_t k = 0; k < zolrc_voice_count(); k++) len += (size_t)sprintf(s + len, "%s,", zolrc_voice_id(k));
      return s;
    }
    len += (size_t)sprintf(s + len, "%d %d %d %d %s %s %s", (int)zolrc_line_start_ms(i), (int)zolrc_line_end_ms(i),
                           (int)zolrc_line_role(i), (int)zolrc_line_parent(i), voice ? voice : "-", lang ? lang : "-",
                           plain);
    for (int32_t w = 0; w < words; w++)
      len += (size_t)sprintf(s + len, "|%d-%d:%s", (int)zolrc_line_word_start_ms(i, w), (int)zolrc_line_word_end_ms(i, w),
                             zolrc_line_word_text(i, w));
    s[len++] = '\n';
  }
  free(s);
  return NULL;
}

/* Whether the written text reads back, by the roles reading, to the roles the
 * current result has: a few results cannot be written in LRC's conventions
 * (several lines at one start that stand for nothing else, a translation
 * without a language that would read as a main line). Leaves the store as
 * it found it: the original is parsed again. -1 when memory ran out. */
static int roles_kept(const Input *in, const char *encoding, uint32_t flags, const char *written) {
  if (zolrc_voice_count() == 0) {
    /* Main lines alone, none sharing a start, are written and read back
     * exactly as without roles. */
    int any = 0;
    for (int32_t i = 0; i < zolrc_line_count() && !any; i++)
      any = zolrc_line_role(i) != ZOLRC_ROLE_MAIN || (i > 0 && zolrc_line_start_ms(i) == zolrc_line_start_ms(i - 1));
    if (!any) return 1;
  }
  char *before = roles_signature(), *copy = strdup(written);
  int kept = -1;
  if (before && copy && zolrc_parse_ex(copy, strlen(copy), ZOLRC_PARSE_ROLES) == ZOLRC_OK) {
    char *after = roles_signature();
    if (after) kept = strcmp(before, after) == 0;
    free(after);
  }
  free(before);
  free(copy);
  zolrc_parse_as_ex(in->data, in->len, encoding, flags);
  return kept;
}

/* Formats one bytes-read file; returns 1, or 0 when it could not be formatted. */
static int format_input(Fmt *f, const char *path, Rewrite *w, const Input *in) {
  int unicode;
  const char *encoding = input_encoding(in, f->encoding, &unicode);
  /* A guess is never written back: the file keeps its bytes until someone names its encoding. */
  if (!unicode && encoding_is_guess(f->encoding)) {
    const char *guess = zolrc_guess_encoding(in->data, in->len);
    char why[160];
    snprintf(why, sizeof why, "not Unicode, looks like %s; name its encoding with --encoding",
             guess ? guess : "no encoding known");
    return fail(f, R_NOT_UNICODE, path, "not formatted", why);
  }
  zolrc_clear();
  const int status = zolrc_parse_as_ex(in->data, in->len, encoding, f->flags);
  /* fmt writes LRC: a file of another format would become LRC. */
  size_t probe_len = 0;
  char *probe = input_utf8(in, &probe_len);
  const uint32_t format = probe ? format_read(probe, probe_len, ZOLRC_FORMAT_AUTO, in->name) : ZOLRC_FORMAT_LRC;
  free(probe);
  if (format != ZOLRC_FORMAT_LRC) {
    char why[96];
    snprintf(why, sizeof why, "it is %s (zolrc convert --to lrc writes it as LRC)", format_label(format));
    return fail(f, R_NOT_PARSED, path, "not formatted", why);
  }
  if (status != ZOLRC_OK) {
    char why[64];
    snprintf(why, sizeof why, "not formatted: %s", status_name(status));
    return fail(f, R_NOT_PARSED, path, why, zolrc_last_error());
  }
  Losses losses = {0};
  size_t text_len = 0;
  char *text = input_utf8(in, &text_len);
  if (!text) return fail(f, R_UNREADABLE, path, "not formatted", "out of memory");
  losses_collect(&losses, text, text_len, f->flags, LOSS_ALL);
  const int roles = (f->flags & ZOLRC_PARSE_ROLES) != 0;
  const uint32_t write_flags = (f->merge ? ZOLRC_LRC_MERGE : 0) | (roles ? ZOLRC_LRC_ROLES : 0);
  if (roles) {
    const char *planned = zolrc_result_lrc(write_flags);
    const int kept = planned ? roles_kept(in, encoding, f->flags, planned) : 1;
    if (kept < 0) losses.incomplete = 1;
    if (kept == 0) losses_add(&losses, 0, 0, "roles: the written lines would read back with other roles (try --no-roles)");
  }
  if ((losses.count || losses.incomplete) && !f->lossy) {
    free(text);
    fail(f, R_WOULD_LOSE, path, "not formatted, it would lose something (--lossy to go on)", NULL);
    losses_print(&losses, stderr, path, "  ");
    losses_free(&losses);
    return 0;
  }
  const int lost = losses.count > 0 || losses.incomplete;
  const char *written = zolrc_result_lrc(write_flags);
  char kinds[256] = "";
  if (written) describe_changes(in, text, text_len, written, f->flags, f->merge, kinds, sizeof kinds);
  free(text);
  const char *from = converted_from();
  char *lrc = written ? strdup(written) : NULL;
  if (!lrc) {
    losses_free(&losses);
    return fail(f, R_NOT_WRITABLE, path, "not formatted", "the result cannot be written as LRC");
  }
  if (f->stretch != 1 || f->shift != 0) {
    const char *why = NULL;
    char *moved = retime(lrc, f->stretch, f->shift, &why);
    free(lrc);
    if (!moved) {
      losses_free(&losses);
      return fail(f, R_RETIME, path, "not formatted", why);
    }
    lrc = moved;
  }
  const size_t lrc_len = strlen(lrc);
  const int changed = in->len != lrc_len || memcmp(in->data, lrc, in->len) != 0;
  int ok = 1;
  if (f->mode == PRINT && !f->diff) {
    /* Several files, each under a line that names it, as head prints them. */
    if (f->files > 1) printf("%s==> %s <==\n", f->files_done++ ? "\n" : "", path);
    fputs(lrc, stdout);
    if (lost) fprintf(stderr, "zolrc: %s: lost:\n", path);
    losses_print(&losses, stderr, path, "  ");
  } else if (!changed) {
    f->unchanged++;
  } else {
    f->changed++;
    if (f->diff && !unified_diff(stdout, path, in->data, in->len, lrc, lrc_len)) fprintf(stderr, "zolrc: %s: out of memory for the diff\n", path);
    if (f->mode == CHECK) {
      if (!f->diff) printf("%s\n", path);
    } else if (f->mode == WRITE) {
      /* The file must still hold the bytes that were formatted. */
      w->expect = in->data;
      w->expect_len = in->len;
      const char *why = zolrc_rewrite_text(w, lrc, lrc_len);
      char reason[2 * PATH_MAX];
      if (why) zolrc_rewrite_reason(w, why, reason, sizeof reason);
      if (why && !w->done) {
        f->changed--;
        ok = fail(f, R_REPLACE, path, reason, NULL);
      } else {
        /* With --diff, stdout is the diff: the report goes to stderr. */
        FILE *to = f->diff ? stderr : stdout;
        fprintf(to, "%s: rewritten", path);
        if (kinds[0]) fprintf(to, " (%s)", kinds);
        if (from) fprintf(to, ", from %s to UTF-8", from);
        if (f->shift) fprintf(to, ", times shifted by %+lld ms", f->shift);
        if (f->stretch != 1) fprintf(to, ", times stretched by %g", f->stretch);
        /* The new file has its own inode: other names of the old one keep the old text. */
        if (w->links_broken) fprintf(to, ", hard link broken (its other names keep the old text)");
        if (w->owner_lost) fprintf(to, ", owner not kept (it was %ld)", (long)w->before.st_uid);
        if (w->group_lost) fprintf(to, ", group not kept (it was %ld)", (long)w->before.st_gid);
        if (lost) fprintf(to, ", lost %zu%s", losses.count, losses.incomplete ? " and more" : "");
        print_readings(to);
        fprintf(to, "\n");
        losses_print(&losses, to, path, "  lost: ");
        /* Rewritten, but not for sure on the disk: said, and a failure. */
        if (why) {
          fflush(to);
          fprintf(stderr, "zolrc: %s: %s\n", path, reason);
          f->unsynced++;
          ok = 0;
        }
      }
    }
  }
  free(lrc);
  losses_free(&losses);
  return ok;
}

/* Formats one file; returns 1, or 0 when it could not be formatted. */
static int format_file(Fmt *f, const Entry *e) {
  if (e->err) {
    char why[128];
    snprintf(why, sizeof why, "%s", e->what);
    return fail(f, R_UNREADABLE, e->path, why, strerror(e->err));
  }
  const char *path = e->path;
  if (strcmp(path, "-") == 0) { /* standard input, formatted to standard output */
    Input in;
    const int err = read_input("-", &in);
    if (err) {
      char why[256];
      return fail(f, R_UNREADABLE, path, input_error(&in, err, why, sizeof why), NULL);
    }
    const int ok = format_input(f, "-", NULL, &in);
    input_free(&in);
    return ok;
  }
  /* To be rewritten, the file is found as it is before it is read: a link
   * leads to the file it names, which is rewritten, and the link stays. */
  Rewrite w;
  const char *target = path;
  if (f->mode == WRITE) {
    const char *why = zolrc_rewrite_find(&w, path, REWRITE_REPLACE | (f->any_owner ? REWRITE_ANY_OWNER : 0));
    if (why) return fail(f, R_UNREADABLE, path, why, w.err ? strerror(w.err) : NULL);
    target = w.target;
  }
  Input in;
  const int err = read_input(target, &in);
  if (err) {
    char why[256];
    return fail(f, R_UNREADABLE, path, input_error(&in, err, why, sizeof why), NULL);
  }
  const int ok = format_input(f, path, f->mode == WRITE ? &w : NULL, &in);
  input_free(&in);
  return ok;
}

int cmd_fmt(int argc, char **argv) {
  Fmt f = {.mode = PRINT, .encoding = "auto", .flags = ZOLRC_PARSE_LENIENT | ZOLRC_PARSE_ROLES, .stretch = 1};
  int stdin_named = 0;
  Walk files = {0};
  int paths = 0;
  /* Options first, all of them: a bad one must stop the command before any file is touched. */
  Args a = args_start("fmt", argc, argv);
  while (args_next(&a)) {
    if (a.operand) {
      paths++;
      stdin_named |= strcmp(a.operand, "-") == 0;
    } else if (arg_help(&a)) {
      return fputs(kFmtHelp, stdout), 0;
    } else if (arg_flag(&a, "--diff")) {
      f.diff = 1;
    } else if (arg_value(&a, "--shift")) {
      if (!parse_signed_ms(a.value, &f.shift))
        return usage_error("fmt", "--shift takes signed seconds, mm:ss, or a number and s or ms (-1.5, +0:02, -250ms)");
    } else if (arg_value(&a, "--stretch")) {
      char *end = NULL;
      f.stretch = strtod(a.value, &end);
      if (!a.value[0] || *end || !(f.stretch >= 0.01 && f.stretch <= 100) || strpbrk(a.value, "xXnNiIeEpP"))
        return usage_error("fmt", "--stretch takes a factor from 0.01 to 100 (1.25)");
    } else if (arg_flag(&a, "-w") || arg_flag(&a, "--write")) {
      if (f.mode == CHECK) return usage_error("fmt", "-w and --check exclude each other");
      f.mode = WRITE;
    } else if (arg_flag(&a, "--check")) {
      if (f.mode == WRITE) return usage_error("fmt", "-w and --check exclude each other");
      f.mode = CHECK;
    } else if (arg_flag(&a, "--lossy")) {
      f.lossy = 1;
    } else if (arg_flag(&a, "--any-owner")) {
      f.any_owner = 1;
    } else if (arg_flag(&a, "--strict")) {
      f.flags &= ~(uint32_t)ZOLRC_PARSE_LENIENT;
    } else if (arg_flag(&a, "--no-roles")) {
      f.flags &= ~(uint32_t)ZOLRC_PARSE_ROLES;
    } else if (arg_flag(&a, "--merge")) {
      f.merge = 1;
    } else if (!arg_encoding(&a, &f.encoding)) {
      return arg_unknown(&a);
    }
  }
  if (a.failed) return EXIT_USAGE;
  if (paths == 0) return usage_error("fmt", "fmt needs at least one FILE or DIR, or - for standard input");
  if (stdin_named && f.mode == WRITE) return usage_error("fmt", "standard input cannot be rewritten (fmt - prints it)");
  a = args_start("fmt", argc, argv);
  while (args_next(&a)) {
    if (a.operand) walk_path(&files, a.operand);
    else if (arg_value(&a, "--encoding") || arg_value(&a, "--shift") || arg_value(&a, "--stretch")) continue;
  }
  f.files = files.count;
  /* Past a size limit, a report written to a file fails instead of ending
   * the program (the write path of the files does the same for itself). */
  signal(SIGXFSZ, SIG_IGN);
  /* Each file's report is out before the next file is touched, so that a
   * report that cannot be written stops the work at that file. */
  size_t reached = 0;
  while (reached < files.count && !ferror(stdout)) {
    const size_t changed = f.changed;
    const Entry *e = &files.items[reached++];
    format_file(&f, e);
    if (f.mode != PRINT && fflush(stdout) != 0 && f.mode == WRITE && f.changed > changed)
      fprintf(stderr, "zolrc: %s: rewritten, but the report of it cannot be written: %s\n", e->path, strerror(errno));
  }
  f.failed += files.count - reached;
  f.by_reason[R_NOT_REACHED] += files.count - reached;
  zolrc_clear();
  if (f.mode != PRINT) {
    walk_summary(&files);
    const size_t not_formatted = f.failed + files.unreadable_dirs + files.lost;
    fprintf(stderr, "files %zu, %s %zu", files.count, f.mode == CHECK ? "would change" : "rewritten", f.changed);
    if (f.unsynced) fprintf(stderr, " (folder not synced %zu)", f.unsynced);
    fprintf(stderr, ", already formatted %zu, %s %zu", f.unchanged,
            f.mode == CHECK ? "cannot be formatted" : "not formatted", not_formatted);
    const char *sep = " (";
    for (int r = 0; r < kReasons; r++) {
      if (!f.by_reason[r]) continue;
      fprintf(stderr, "%s%s %zu", sep, kReasonNames[r], f.by_reason[r]);
      sep = ", ";
    }
    fprintf(stderr, "%s\n", sep[0] == ',' ? ")" : "");
  }
  const int failed = f.failed || f.unsynced || files.unreadable_dirs || files.lost;
  walk_free(&files);
  /* As a gate: a file that cannot be formatted is told apart from one that would change. */
  if (f.mode == CHECK) return failed ? 2 : f.changed ? 1 : 0;
  return failed ? 1 : 0;
}
