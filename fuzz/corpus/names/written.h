//Be careful when changing this file - it is parsed by Tessery and Vantor.
#define DOOR1 5
#define WATERFALL 120
