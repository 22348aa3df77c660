/* The playback clock that play follows: its own, or a running mpv's through
 * mpv's JSON IPC (a UNIX socket, one JSON object a line). From mpv come the
 * position (time-pos), pause, speed and the song's length (duration), as
 * property-change events; between two of them the position runs on at the
 * speed while playing. The keys that move the clock are sent to mpv as
 * commands, and mpv's answer comes back as the same events, so that zolrc
 * shows what mpv plays. */
#define _XOPEN_SOURCE 700
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <yyjson.h>

#include "cli.h"

static double now_s(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

void clock_start(Clock *c, double pos, double speed) {
  *c = (Clock){.fd = -1, .pos = pos, .at = now_s(), .playing = 1, .speed = speed, .duration = -1};
}

static void send_line(Clock *c, const char *json) {
  if (c->fd < 0) return;
  const size_t n = strlen(json);
  size_t done = 0;
  while (done < n) {
    const ssize_t w = send(c->fd, json + done, n - done, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      c->gone = 1;
      return;
    }
    done += (size_t)w;
  }
}

int clock_follow_mpv(Clock *c, const char *socket_path, double speed, const char **why) {
  clock_start(c, 0, speed);
  c->playing = 0; /* until mpv says */
  struct sockaddr_un addr = {.sun_family = AF_UNIX};
  if (strlen(socket_path) >= sizeof addr.sun_path) {
    *why = "the socket's path is too long";
    return 0;
  }
  strcpy(addr.sun_path, socket_path);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, (struct sockaddr *)&addr, sizeof addr) != 0) {
    *why = strerror(errno);
    if (fd >= 0) close(fd);
    return 0;
  }
  c->fd = fd;
  c->mpv = 1;
  send_line(c, "{\"command\":[\"observe_property\",1,\"time-pos\"]}\n"
               "{\"command\":[\"observe_property\",2,\"pause\"]}\n"
               "{\"command\":[\"observe_property\",3,\"speed\"]}\n"
               "{\"command\":[\"observe_property\",4,\"duration\"]}\n");
  return !c->gone;
}

double clock_now(const Clock *c) {
  return c->playing && !c->gone ? c->pos + (now_s() - c->at) * 1000.0 * c->speed : c->pos;
}

/* Takes what an mpv event line says; anything else (replies, other events) is passed over. */
static void take_event(Clock *c, const char *line, size_t n) {
  yyjson_doc *doc = yyjson_read(line, n, 0);
  yyjson_val *root = yyjson_doc_get_root(doc);
  const char *event = yyjson_get_str(yyjson_obj_get(root, "event"));
  const char *name = yyjson_get_str(yyjson_obj_get(root, "name"));
  yyjson_val *data = yyjson_obj_get(root, "data");
  if (event && strcmp(event, "property-change") == 0 && name) {
    if (strcmp(name, "time-pos") == 0 && yyjson_is_num(data)) {
      c->pos = yyjson_get_num(data) * 1000.0;
      c->at = now_s();
      c->known = 1;
    } else if (strcmp(name, "pause") == 0 && yyjson_is_bool(data)) {
      c->pos = clock_now(c);
      c->at = now_s();
      c->playing = !yyjson_get_bool(data);
    } else if (strcmp(name, "duration") == 0) {
      /* null while mpv has no file, or for a stream without an end */
      c->duration = yyjson_is_num(data) && yyjson_get_num(data) >= 0 ? yyjson_get_num(data) * 1000.0 : -1;
    } else if (strcmp(name, "speed") == 0 && yyjson_is_num(data) && yyjson_get_num(data) > 0) {
      c->pos = clock_now(c);
      c->at = now_s();
      c->speed = yyjson_get_num(data);
    }
  } else if (event && (strcmp(event, "end-file") == 0 || strcmp(event, "shutdown") == 0)) {
    c->pos = clock_now(c);
    c->playing = 0;
    if (strcmp(event, "shutdown") == 0) c->gone = 1;
  }
  yyjson_doc_free(doc);
}

int clock_wait(Clock *c, int other_fd, int timeout_ms) {
  struct pollfd pfd[2] = {{other_fd, POLLIN, 0}, {c->gone ? -1 : c->fd, POLLIN, 0}};
  if (poll(pfd, 2, timeout_ms) <= 0) return 0;
  if (pfd[1].revents & (POLLIN | POLLHUP | POLLERR)) {
    const ssize_t got = recv(c->fd, c->buf + c->len, sizeof c->buf - c->len, 0);
    if (got <= 0) {
      c->pos = clock_now(c);
      c->playing = 0;
      c->gone = 1;
    } else {
      c->len += (size_t)got;
      size_t start = 0;
      for (size_t i = 0; i < c->len; i++) {
        if (c->buf[i] != '\n') continue;
        take_event(c, c->buf + start, i - start);
        start = i + 1;
      }
      /* A line longer than the buffer is no event we follow: dropped whole. */
      if (start == 0 && c->len == sizeof c->buf) start = c->len;
      memmove(c->buf, c->buf + start, c->len - start);
      c->len -= start;
    }
  }
  return other_fd >= 0 && (pfd[0].revents & POLLIN);
}

void clock_seek(Clock *c, double ms) {
  if (c->mpv) {
    char cmd[96];
    snprintf(cmd, sizeof cmd, "{\"command\":[\"seek\",%.3f,\"absolute\"]}\n", (ms < 0 ? 0 : ms) / 1000.0);
    send_line(c, cmd);
    return; /* the position comes back from mpv */
  }
  c->pos = ms;
  c->at = now_s();
}

void clock_set_playing(Clock *c, int playing) {
  if (c->mpv) {
    send_line(c, playing ? "{\"command\":[\"set_property\",\"pause\",false]}\n"
                         : "{\"command\":[\"set_property\",\"pause\",true]}\n");
    return;
  }
  c->pos = clock_now(c);
  c->at = now_s();
  c->playing = playing;
}

void clock_set_speed(Clock *c, double speed) {
  if (c->mpv) {
    char cmd[96];
    snprintf(cmd, sizeof cmd, "{\"command\":[\"set_property\",\"speed\",%.2f]}\n", speed);
    send_line(c, cmd);
    return;
  }
  c->pos = clock_now(c);
  c->at = now_s();
  c->speed = speed;
}

void clock_close(Clock *c) {
  if (c->fd >= 0) close(c->fd);
  c->fd = -1;
}
