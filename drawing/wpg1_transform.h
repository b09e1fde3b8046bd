// The object transform record (2E) of a WPG 1 drawing: the matrix that places the next object,
// in the file's own y-up coordinates.
//
// Contract: false (and *m untouched) when the record holds a field of unknown size or is cut
// short; otherwise *m maps x' = a x + c y + e, y' = b x + d y + f.
#ifndef WPG_DRAWING_WPG1_TRANSFORM_H
#define WPG_DRAWING_WPG1_TRANSFORM_H

#include <stddef.h>
#include <stdint.h>

#include "drawing/draw_transform.h"
#include "drawing/drawing_model.h"

bool Wpg1ReadTransform(const uint8_t* payload, size_t size, DrawTransform* m);

#endif
