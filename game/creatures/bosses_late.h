// The programmed bosses of body classes 10 to 14.
#pragma once

struct bicho;

void initBodyClass10(bicho* b);
void initBodyClass11(bicho* b);
void initBodyClass12(bicho* b);
void initBodyClass13(bicho* b);
void initBodyClass14(bicho* b);
