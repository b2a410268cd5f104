// Automatic decoration of custom-map rooms: generators that read a room's cells and add the
// decorations that follow its floors, walls, ceilings and ladders, frame its halls and scatter
// small varied pieces by its style. Each generator adds with add set and otherwise removes every
// decoration of the types it makes, so running it again never piles them up.
#pragma once

#include <cstdint>

void autoDecoElfs(int add, int x, int y, int z);
void autoDecoType5(int add, int x, int y, int z);
void autoDecoMine(int add, int x, int y, int z, int strict);
void autoDecoSpiderWebs(int add, int x, int y, int z);
void autoDecoType6(int add, int x, int y, int z);
void autoDecoHalls(int x, int y, int z);
void autoDecoVaried(int style, int x, int y, int z);

// One hall start at (col, row): frames a run of 4 to 9 open piezas between walls.
void frameHall(int x, int y, int z, int col, int row);
// 1 when a varied decoration of this kind fits the pieza (tx, ty) of room (x, y, z).
int decoracion_variada_tile(int kind, int x, int y, int z, int tx, int ty);
void placeVariedDeco(int kind, int x, int y, int z, int tx, int ty);
void tryRandomVariedDeco(const int* candidates, int count, int x, int y, int z, int tx, int ty);
