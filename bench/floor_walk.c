/* The floor of a catalogue: the tree walked on THREADS threads that only read
 * directories and make one status call (fstatat) per song (a name holding
 * ".mp3" in any letter case) and per entry whose type the listing does not
 * tell, as a walk that needs every song's size must at least do. The threads
 * share one stack of directories still to read.
 *
 *     floor_walk THREADS ROOT
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

static char** stack;
static size_t stack_size, stack_capacity;
static int busy;  /* threads reading a directory, which may push more */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t more = PTHREAD_COND_INITIALIZER;
static unsigned long entries;

static void push(char* path) {
  if (stack_size == stack_capacity) {
    stack_capacity = stack_capacity ? 2 * stack_capacity : 1024;
    stack = realloc(stack, stack_capacity * sizeof *stack);
  }
  stack[stack_size++] = path;
}

static void read_directory(const char* path) {
  DIR* dir = opendir(path);
  if (!dir) return;
  unsigned long seen = 0;
  struct dirent* e;
  while ((e = readdir(dir)) != NULL) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    ++seen;
    int is_dir = e->d_type == DT_DIR;
    int known = e->d_type == DT_DIR || e->d_type == DT_REG;
    if (!known || (!is_dir && strcasestr(e->d_name, ".mp3") != NULL)) {
      struct stat st;
      if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) is_dir = S_ISDIR(st.st_mode);
    }
    if (is_dir) {
      size_t length = strlen(path) + strlen(e->d_name) + 2;
      char* sub = malloc(length);
      snprintf(sub, length, "%s/%s", path, e->d_name);
      pthread_mutex_lock(&lock);
      push(sub);
      pthread_cond_signal(&more);
      pthread_mutex_unlock(&lock);
    }
  }
  closedir(dir);
  pthread_mutex_lock(&lock);
  entries += seen;
  pthread_mutex_unlock(&lock);
}

static void* walker(void* unused) {
  (void)unused;
  pthread_mutex_lock(&lock);
  for (;;) {
    while (stack_size == 0 && busy > 0) pthread_cond_wait(&more, &lock);
    if (stack_size == 0) break;
    char* path = stack[--stack_size];
    ++busy;
    pthread_mutex_unlock(&lock);
    read_directory(path);
    free(path);
    pthread_mutex_lock(&lock);
    --busy;
    if (busy == 0 && stack_size == 0) pthread_cond_broadcast(&more);
  }
  pthread_mutex_unlock(&lock);
  return NULL;
}

int main(int argc, char** argv) {
  if (argc != 3 || atoi(argv[1]) < 1) {
    fprintf(stderr, "usage: floor_walk THREADS ROOT\n");
    return 2;
  }
  int threads = atoi(argv[1]);
  push(strdup(argv[2]));
  pthread_t* ids = calloc(threads, sizeof *ids);
  for (int i = 0; i < threads; ++i) pthread_create(&ids[i], NULL, walker, NULL);
  for (int i = 0; i < threads; ++i) pthread_join(ids[i], NULL);
  printf("%lu\n", entries);
  return 0;
}
