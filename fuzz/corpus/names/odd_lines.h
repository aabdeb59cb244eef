junk
#define ABCDEFGHIJKLMNOPQRSTU 6144
// note 9 here
#define X 1#define Y 2
int tiles;
#define Z 3