/* The floor of a search: the list read in 1 MiB blocks and every line end
 * found with one memchr pass, which any search of the list must at least do.
 *
 *     floor_search LIST
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: floor_search LIST\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  const size_t size = 1 << 20;
  char* buffer = malloc(size);
  unsigned long lines = 0;
  ssize_t n;
  while ((n = read(fd, buffer, size)) > 0) {
    const char* end = buffer + n;
    for (const char* p = buffer; (p = memchr(p, '\n', end - p)) != NULL; ++p) ++lines;
  }
  if (n < 0) {
    perror(argv[1]);
    return 1;
  }
  printf("%lu\n", lines);
  return 0;
}
