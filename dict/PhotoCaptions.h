#pragma once

#include <QString>

struct TPhoto;

// What a photo's weighing was, as the operator fixed it: "полный вес", "тележка 1", "ось 2".
QString FixationName(int weighType, int weighNum);
// The camera as the site named it: "камера 2 «Въезд»", or "камера 2" without a name.
QString PhotoCameraName(const TPhoto& photo);
// Under a thumbnail: the fixation, the camera and the time, a line each.
QString PhotoThumbCaption(const TPhoto& photo);
