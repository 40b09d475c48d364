/*
 * Computes the weights and the words of the axle-group mode from onScales, which holds nine
 * weights indexed by button.
 */
#include "AxleGroups.h"

#include "Tonnes.h"

int AxleGroupWeight(const std::array<int, 9>& onScales, int button, int scalesWeight) {
    // A button out of 0–8 gives 0. For example, scales at 23000 and onScales[1] at 15000 give 8000
    // for button 1.
    return button >= 0 && button < int(onScales.size()) ? scalesWeight - onScales[size_t(button)] : 0;
}

QString AxleGroupMeaning(int button) {
    if (button <= 0)
        return QStringLiteral("ни одна ось не съехала с весов");
    if (button == 1)
        return QStringLiteral("ось 1 съехала с весов");
    return QStringLiteral("оси 1–%1 съехали с весов").arg(button);
}

QString AxleGroupCaption(int weight) {
    return QStringLiteral("+%1 т").arg(TonnesText(weight, 1));
}

int HeavyAxleKilograms(const TAxleLimits& limits) {
    // The limits file's axle value counts only when it is loaded and positive; otherwise the
    // result is 15000 kg.
    return limits.Loaded && limits.Axle > 0 ? limits.Axle : 15000;
}

bool AnotherPressFits(const std::array<int, 9>& onScales, const std::array<bool, 9>& enabled, int button,
                      int scalesWeight, int heavy) {
    if (AxleGroupWeight(onScales, button, scalesWeight) <= heavy)
        return false;
    // Another button counts only when it is enabled and its weight lies in (0, heavy]. For
    // example, with heavy 15000, a pressed 23000 and another button's 8000 give true.
    for (int other = 0; other < int(enabled.size()); ++other) {
        const int weight = AxleGroupWeight(onScales, other, scalesWeight);
        if (other != button && enabled[size_t(other)] && weight > 0 && weight <= heavy)
            return true;
    }
    return false;
}
