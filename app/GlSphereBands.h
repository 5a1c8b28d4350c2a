#ifndef GL_SPHERE_BANDS_H
#define GL_SPHERE_BANDS_H

// A sphere of the given radius around the origin of the current model-view
// frame, as immediate-mode quad strips, one per latitude band, each vertex
// with its unit outward normal.
//
// Band i = 0 ... lats runs from latitude pi * (-1/2 + (i - 1) / lats) to
// pi * (-1/2 + i / lats), and longitude j = 0 ... longs sits at
// 2 pi (j - 1) / longs: the first band lies beyond the south pole (it
// repeats the second one mirrored), and every strip closes on itself.
//
// upperFirst: each strip emits its upper latitude's vertex before the lower
// one's, which winds the quads counter-clockwise seen from outside; false
// gives the reverse winding.

#include "foundation/kxScalar.h"

void glDrawSphereBands(kxScalar radius, int lats, int longs, bool upperFirst);

#endif
