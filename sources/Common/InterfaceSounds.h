#pragma once
// Every interface sound of the program: short effects, the looping tracks the instruments
// start and stop (alarms, timer alarms, Morse, seismometer pen), the alarm-tone preview and the
// metronome beats. None of them reads the sound setting or the output volume: callers decide.
// An empty file name stands for "no file" and plays nothing. Main thread only.
#include <string>

void initSoundEffects();

// Effects, each played once through the shared effect player at the volume given (0..1).
void playTickSound(float volume);
void playBeepSound(float volume);
void playSlideSound();
void playLockSound();
void playShutterMoveSound();
void playClickSound(float volume);
void playMenuSlidedSound();
void playOkButtonSound(float volume);

// The one alarm track shared by the seismometer and the teslameter: made for the first file
// started, kept until one of the stop functions releases it.
void startSeismometerAlarmSound(const std::string& fileName, const std::string& folder, bool loop);
void stopSeismometerAlarmSound();
void startTeslameterAlarmSound(const std::string& fileName, const std::string& folder, bool loop);
void stopTeslameterAlarmSound();

void startMorseSound();
// Releases the track only when `release` is exactly 1; 0 keeps it for the next start.
void stopMorseSound(int release);

// Ten tracks, one per timer slot 0..9 ("timer_alarm/<file>").
void startTimerAlarmSound(int slot, const std::string& fileName, bool loop);
void stopTimerAlarmSound(int slot);

void playAlarmPreviewSound(const std::string& fileName, const std::string& folder, bool loop);
void stopAlarmPreviewSound();

void startSeismometerPenSound();
void stopSeismometerPenSound();

// "metronome_beat/<file>" of the beat's settings key, at the gain of kSettingMetronomeVolume.
void playMetronomeFirstBeat();
void playMetronomeMainBeat();
void playMetronomeSubBeat();

// Stops and forgets every track (tests).
void resetInterfaceSounds();
