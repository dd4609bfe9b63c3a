/*
 * The receipt engine's C interface (paragon/pos.h) driven one request a line, for the tests that
 * run the table of receipts through it from Python. A C program, linked to the shared library
 * paragon-pos as any other caller would be: only the names of pos.h are used.
 *
 * Each line of standard input is one request, answered by one line on standard output, the
 * engine's reply as it came:
 *
 *   check JOB        paragon_pos_check without a handle (no printer)
 *   open OPTIONS     paragon_pos_open; the reply is {"ok": true} or the error reply
 *   check_at JOB     paragon_pos_check on the open handle (the printer's rates read now)
 *   run JOB          paragon_pos_run on the open handle, without a snapshot callback
 *   recover REQUEST  paragon_pos_recover on the open handle
 *   close            paragon_pos_close; the reply is {"ok": true}
 *
 * Ends at the end of standard input, closing the handle.
 */
#define _POSIX_C_SOURCE 200809L

#include <paragon/pos.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char kNoHandle[] =
    "{\"ok\": false, \"error\": {\"kind\": \"request\", \"message\": \"no handle is open\"}}";

static void Say(const char* reply) {
  puts(reply);
  fflush(stdout);
}

static void Answer(char* reply) {
  if (reply == NULL) {
    Say("{\"ok\": false, \"error\": {\"kind\": \"request\", \"message\": \"the engine "
        "returned NULL\"}}");
    return;
  }
  Say(reply);
  paragon_pos_free(reply);
}

/* The request's word, and its argument after one space (the rest of the line). */
static int Is(const char* line, const char* word, const char** argument) {
  const size_t n = strlen(word);
  if (strncmp(line, word, n) != 0) return 0;
  if (line[n] == '\0') {
    *argument = line + n;
    return 1;
  }
  if (line[n] != ' ') return 0;
  *argument = line + n + 1;
  return 1;
}

int main(void) {
  paragon_pos* pos = NULL;
  char* line = NULL;
  size_t size = 0;
  ssize_t length;
  while ((length = getline(&line, &size, stdin)) >= 0) {
    const char* argument = NULL;
    if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
    if (Is(line, "check_at", &argument)) {
      if (pos == NULL) {
        Say(kNoHandle);
      } else {
        Answer(paragon_pos_check(pos, argument));
      }
    } else if (Is(line, "check", &argument)) {
      Answer(paragon_pos_check(NULL, argument));
    } else if (Is(line, "run", &argument)) {
      if (pos == NULL) {
        Say(kNoHandle);
      } else {
        Answer(paragon_pos_run(pos, argument, NULL, NULL));
      }
    } else if (Is(line, "recover", &argument)) {
      if (pos == NULL) {
        Say(kNoHandle);
      } else {
        Answer(paragon_pos_recover(pos, argument));
      }
    } else if (Is(line, "open", &argument)) {
      char* error = NULL;
      paragon_pos_close(pos);
      pos = paragon_pos_open(argument, &error);
      if (pos != NULL) {
        Say("{\"ok\": true}");
      } else {
        Answer(error);
      }
    } else if (Is(line, "close", &argument)) {
      paragon_pos_close(pos);
      pos = NULL;
      Say("{\"ok\": true}");
    } else {
      Say("{\"ok\": false, \"error\": {\"kind\": \"request\", \"message\": \"unknown request\"}}");
    }
  }
  free(line);
  paragon_pos_close(pos);
  return 0;
}
