#pragma once

#include "AxleLimits.h"

#include <QString>
#include <array>

// The axle-group mode, for a platform that holds more than one axle: a lorry rolls on axle by axle, and each new
// axle weighs what the scales show less what the axles fixed before and still on the platform weigh. Button b
// (0-based, cap b + 1) says "axles 1 … b have left the scales"; button 1 says none has. onScales[b] is what the
// fixed axles from axle b + 1 on weigh.

// The weight a press of button b gives the new axle.
int AxleGroupWeight(const std::array<int, 9>& onScales, int button, int scalesWeight);
// What a press of button b means, in words: "ни одна ось не съехала с весов", "ось 1 съехала с весов", "оси 1–3
// съехали с весов".
QString AxleGroupMeaning(int button);
// What a button shows it would store: "+8,0 т".
QString AxleGroupCaption(int weight);
// The most a single axle may weigh before a press asks first: the limits file's, else 15 t.
int HeavyAxleKilograms(const TAxleLimits& limits);
// Whether a press of button would be a misreading worth a question: it gives the new axle more than heavy, while
// another enabled button would give it a weight an axle can have (the caps read as axle numbers: "2" pressed for
// the second axle while "1" was meant). A first axle that heavy has no other reading, and is not asked about.
bool AnotherPressFits(const std::array<int, 9>& onScales, const std::array<bool, 9>& enabled, int button,
                      int scalesWeight, int heavy);
