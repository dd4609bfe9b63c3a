/* A program built against the installed library, as a point-of-sale developer would: it must
   find the header and link, and the library must answer. */
#include <paragon/paragon.h>
#include <stdio.h>

int main(void) {
  const ResultCode opened = Port_Open("/nonexistent/paragon-consumer-port", 9600);
  printf("paragon %s: Port_Open of a missing port gives %d\n", PARAGON_VERSION, (int)opened);
  return opened == PARAGON_ERR_PORT_OPEN ? 0 : 1;
}
