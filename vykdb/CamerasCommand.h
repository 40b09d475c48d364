#pragma once

class IniFile;

// vykdb cameras: asks every camera of config that is on for one snapshot, at once, as the station does at a
// fixation, and prints a line per camera in the order of config.ini: "камера «Въезд»: 1280×720, 85 КБ за 43 мс",
// why it gave no picture, or that it is off. Waits at most the longest time-out of the cameras and 2 s more.
// Exit status 0 every camera that is on answered with a picture, 1 one did not. A site without cameras has none
// failing: it says "камеры не настроены" and exits 0, so one check serves every site.
int CheckCameras(const IniFile& config);
