// The audio manager: effects, streams, the command queue and the audio thread.
#include "engine/audio/audio.h"

#include "engine/core/log.h"

QBRAudio qbrAudio;

int audioAppliedVolume(float volume, float master) {
  if (volume <= 0 || master <= 0) return AUDIO_SILENCE;
  return int((master * volume * 100 - 100) * 60);
}

bool QBRAudio::Init(void*) {
  logInitGame.writeLine("no audio device: the game runs silent", "log_initGame.txt", USER_FOLDER);
  return false;
}
void QBRAudio::shutdown() {}
bool QBRAudio::loadSound(int, const char*, bool, int) { return false; }
bool QBRAudio::unloadSound(int) { return false; }
int QBRAudio::play(int, int, float, int) { return 0; }
bool QBRAudio::isPlaying(int) { return false; }
void QBRAudio::stop(int) {}
void QBRAudio::stopTag(int) {}
void QBRAudio::pauseAll() {}
void QBRAudio::resumeAll() {}
void QBRAudio::stopAll() {}
void QBRAudio::setVolume(int, float) {}
void QBRAudio::setChannelVolume(int, float) {}
void QBRAudio::setMasterVolume(float volume, bool) { masterVolume = volume < 0 ? 0 : volume > 1 ? 1 : volume; }
void QBRAudio::setPanHandle(int, int) {}
void QBRAudio::setPan(int, int) {}
bool QBRAudio::LoadSound(int, const char*) { return false; }
bool QBRAudio::LoadStream(int, const char*, int) { return false; }
bool QBRAudio::pushCommand(const audioCommand&) { return false; }
void QBRAudio::runCommand(const audioCommand&) {}
void QBRAudio::threadStep() {}
int QBRPlayerChannel::fill(uint8_t*, int) { return 0; }
bool QBRPlayerChannel::PlayManage() { return false; }
