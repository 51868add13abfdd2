/* baseline_pass: the plain report's polling pass written the simplest way in C, as the
 * benchmark's yardstick: what the pass costs against the same C library with nothing added
 * (no guarding of the watchdog around stdio, no framing checks, one read per field).
 * It prints the same report as sensorpoll for a well-formed reply whose bytes are all there
 * when they are read. A benchmark tool of the host, not a program for the board. */
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#ifndef SENSORPOLL_DEVICE
#define SENSORPOLL_DEVICE "/dev/ttyS0"
#endif

static void alarm_wakeup(int signal_number) {
  (void)signal_number;
  puts("ERROR: Cannot connect to sensors");
  exit(-1);
}

static int config_serial(int fd) {
  struct termios settings;
  /* Zeroing leaves ICANON off in c_lflag, so input is not gathered into lines and VMIN and VTIME
     below take effect. */
  memset(&settings, 0, sizeof settings);
  settings.c_cflag = CS8 | CREAD | HUPCL | CLOCAL;
  settings.c_oflag = OPOST | OCRNL | OFILL;
  settings.c_iflag = IGNPAR;
  /* VTIME counts tenths of a second and starts with the first byte: a read waits for that byte
     without limit, then returns at 9 bytes, at the count asked for, or after 1.0 s of silence. */
  settings.c_cc[VMIN] = 9;
  settings.c_cc[VTIME] = 10;
  /* An input speed of B0 means the same rate as the output, here 115200. */
  cfsetispeed(&settings, B0);
  cfsetospeed(&settings, B115200);
  /* Drops input that came before the request, so that old bytes are not taken for the reply. */
  tcflush(fd, TCIFLUSH);
  if (tcsetattr(fd, TCSANOW, &settings) < 0) {
    fprintf(stderr, "can't set serial properties: %m");
    printf("ERROR: Cannot set serial properties: %m");
    return -1;
  }
  return 0;
}

/* Returns 1 when an error line has been printed in place of a value, 0 when the count is complete.
   A read of 4 bytes out of 9 prints "ERROR_BYTECOUNT:4 assumed 9". */
static int print_failure(int count, int expected) {
  if (count == 0)
    puts("ERROR_MISSING");
  else if (count == expected)
    return 0;
  else if (count == -1)
    puts("ERROR_SERIAL");
  else
    printf("ERROR_BYTECOUNT:%d assumed %d\n", count, expected);
  return 1;
}

static float getTemp(int fd) {
  uint8_t payload[9] = {0};
  int count = (int)read(fd, payload, 9);
  if (print_failure(count, 9))
    return 25.0f;
  uint32_t reading = (uint32_t)payload[1] << 8 | payload[0];
  int negative = (payload[1] & 0x80) != 0;
  /* Negating the two's complement value gives its magnitude, and the mask below drops the high
     bits this sets: bytes 6f fe are 0xFE6F, negated 0xFFFF0191, masked 0x191 = 401, and 401 / 16 =
     25.0625, printed as -25.062500. */
  if (negative)
    reading = 0u - reading;
  uint32_t magnitude = reading & 0x7FF;
  float whole = (float)(magnitude >> 4);
  float value = (float)(whole + (magnitude & 0xF) / 16.0);
  if (negative)
    value = -value;
  printf("%f\n", (double)value);
  return value;
}

static void getHumid(int fd, float temperature) {
  uint8_t payload[2] = {0};
  int count = (int)read(fd, payload, 2);
  if (print_failure(count, 2))
    return;
  int32_t raw = payload[1] << 8 | payload[0];
  double fraction = (double)(float)raw / 1024.0;
  /* Count 512 is a fraction of 0.5 and gives about 54.796 here; at 25 degrees the correction is
     1.0006, so 54.762741 is printed. Narrowing to float at this point affects the last decimals. */
  float sensor = (float)((fraction - 0.1515) / 0.00636);
  double correction = 1.0546 - 0.00216 * (double)temperature;
  printf("%f\n", (double)(float)((double)sensor / correction));
}

static void getFlood(int fd) {
  uint8_t payload[2] = {0};
  int count = (int)read(fd, payload, 2);
  if (!print_failure(count, 2))
    printf("%d\n", payload[1] << 8 | payload[0]);
}

/* Declared ahead because read_port and handle_splitter call each other. */
static void read_port(int fd);

static void handle_splitter(int count, int fd) {
  for (int i = 0; i < count; ++i) read_port(fd);
}

static void read_port(int fd) {
  signed char port = 0, devices = 0;
  read(fd, &port, 1);
  /* Read as signed, so a count byte of 128 or more is negative and ends the record just as 0 does. */
  read(fd, &devices, 1);
  if (devices <= 0)
    return;
  /* The line carries the letters and a zero byte, devices + 1 in all. The extra zeroed byte is
     never read into, so strlen stops inside the buffer even if no zero arrives. */
  char* format = calloc((size_t)devices + 2, 1);
  read(fd, format, (size_t)devices + 1);
  /* A splitter's second byte is a number, not a letter: how many port records follow. The check
     comes before the prints, so a splitter adds no lines of its own. */
  if (format[0] == 'S') {
    handle_splitter((signed char)format[1], fd);
    free(format);
    return;
  }
  printf("%d\n", port);
  printf("%d\n", devices);
  puts(format);
  /* Holds for H devices listed before any T; each T replaces it for the letters after it. */
  float last_temperature = 25.0f;
  size_t letters = strlen(format);
  for (size_t i = 0; i < letters; ++i) {
    if (format[i] == 'T') {
      last_temperature = getTemp(fd);
    } else if (format[i] == 'H') {
      getHumid(fd, last_temperature);
    } else if (format[i] == 'F') {
      getFlood(fd);
    } else {
      /* The payload size of an unknown letter is not known, so the start of the next payload
         cannot be found and the record ends here. */
      printf("ERROR: Unknown device '%c'\n", format[i]);
      free(format);
      return;
    }
  }
  putchar('\n');
  free(format);
}

int main(void) {
  int fd = open(SENSORPOLL_DEVICE, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (config_serial(fd) < 0) {
    fprintf(stderr, "Unable to configure serial port: %m");
    printf("ERROR: Unable to configure serial port");
  } else {
    /* Clears the O_NONBLOCK of the open, so that reads wait as VMIN and VTIME say. */
    fcntl(fd, F_SETFL, 0);
  }
  usleep(100000);
  const unsigned char request = 'R';
  if (write(fd, &request, 1) != 1) {
    puts("ERROR: Cannot write to sensors");
    exit(-1);
  }
  usleep(50000);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = alarm_wakeup;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, NULL);
  /* One alarm bounds both records together; it is not renewed between them. */
  alarm(25);
  read_port(fd);
  read_port(fd);
  close(fd);
  return 0;
}
