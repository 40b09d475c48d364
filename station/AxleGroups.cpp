#include "AxleGroups.h"

#include <QLocale>

int AxleGroupWeight(const std::array<int, 9>& onScales, int button, int scalesWeight) {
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
    return QStringLiteral("+%1 т").arg(QLocale(QLocale::Russian).toString(weight / 1000.0, 'f', 1));
}
