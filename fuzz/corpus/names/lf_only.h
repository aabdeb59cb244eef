// names
#define WALL 12
// Shares 12 with WALL, so one number has two names.
#define WALL2 12
#define  EMPTY 3
#define NEG -7

#define AFTER 9
