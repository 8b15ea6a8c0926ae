/*
 * Plays PCM blocks through one OpenAL source: each openAudio call first frees the buffers already
 * heard and restarts a source that ran dry, then queues its block in a fresh buffer. initOpenAl
 * must come first, since without a source the block is dropped. queuedWhileIdle_ ties the steps
 * together by telling buffers that still wait for a start from those already played.
 */
#include "media/player.h"

#include "platform/dlog.h"

namespace media {

Player::~Player() { clearOpenAL(); }

bool Player::initOpenAl() {
  if (!m_Device && !(m_Device = alcOpenDevice(nullptr))) return false;
  if (!m_Context) {
    m_Context = alcCreateContext(m_Device, nullptr);
    if (!m_Context) return false;
    alcMakeContextCurrent(m_Context);
  }
  if (!haveSource_) {
    alGenSources(1, &m_sourceID);
    haveSource_ = alGetError() == AL_NO_ERROR;
  }
  alSourcei(m_sourceID, AL_LOOPING, AL_FALSE);
  alSourcef(m_sourceID, AL_SOURCE_TYPE, AL_STREAMING);
  // AL_SOURCE_TYPE is read-only in OpenAL Soft; the source streams anyway, so its refusal must
  // not stay pending and stop every later block.
  alGetError();
  alSourcef(m_sourceID, AL_GAIN, 1.0f);
  alSpeedOfSound(1.0f);
  return m_Context != nullptr;
}

void Player::openAudio(const void* bytes, unsigned length) {
  // alGetError clears what it returns, so an error left by an earlier call costs this block and
  // not the next one too.
  if (alGetError() != AL_NO_ERROR || !bytes || !haveSource_) return;
  updataQueueBuffer();
  if (alGetError() != AL_NO_ERROR) return;
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  if (alGetError() != AL_NO_ERROR) {
    DLOG("Create buffer failed");
    return;
  }
  alBufferData(buffer, AL_FORMAT_MONO16, bytes, static_cast<ALsizei>(length), kSampleRate);
  if (alGetError() != AL_NO_ERROR) {
    DLOG("create bufferData failed");
    alDeleteBuffers(1, &buffer);
    return;
  }
  alSourceQueueBuffers(m_sourceID, 1, &buffer);
  if (alGetError() != AL_NO_ERROR) {
    DLOG("add buffer to queue failed");
    alDeleteBuffers(1, &buffer);
    return;
  }
  // The first block finds the source idle and makes this 1; the second call then unqueues 1 - 1 =
  // 0 buffers, starts the source and resets the count, and its own block joins a playing queue.
  if (state() != AL_PLAYING) ++queuedWhileIdle_;
}

bool Player::updataQueueBuffer() {
  if (state() == AL_PLAYING) {
    unqueueProcessed();
    return true;
  }
  // Run dry: a stopped source counts every buffer as processed, but only those queued before
  // it stopped were heard; they go, so nothing is played twice when it starts over.
  unqueue(queuedBuffers() - queuedWhileIdle_);
  playSound();
  if (state() == AL_PLAYING) queuedWhileIdle_ = 0;
  return false;
}

void Player::unqueueProcessed() {
  ALint processed = 0;
  alGetSourcei(m_sourceID, AL_BUFFERS_PROCESSED, &processed);
  unqueue(processed);
}

void Player::unqueue(ALint count) {
  while (count-- > 0) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(m_sourceID, 1, &buffer);
    alDeleteBuffers(1, &buffer);
  }
}

void Player::playSound() {
  if (state() != AL_PLAYING) alSourcePlay(m_sourceID);
}

void Player::stopSound() {
  if (state() != AL_STOPPED) alSourceStop(m_sourceID);
}

// Goes from source to device: stopping lets the queued buffers be unqueued, deleting the source
// needs its context still current, and the device closes after its context. The reset handles make
// a second call do nothing.
void Player::clearOpenAL() {
  if (haveSource_) {
    alSourceStop(m_sourceID);
    unqueue(queuedBuffers());
    queuedWhileIdle_ = 0;
    alDeleteSources(1, &m_sourceID);
    haveSource_ = false;
  }
  if (m_Context) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(m_Context);
    m_Context = nullptr;
  }
  if (m_Device) {
    alcCloseDevice(m_Device);
    m_Device = nullptr;
  }
}

ALint Player::queuedBuffers() const {
  ALint queued = 0;
  alGetSourcei(m_sourceID, AL_BUFFERS_QUEUED, &queued);
  return queued;
}

ALint Player::state() const {
  ALint state = AL_INITIAL;
  alGetSourcei(m_sourceID, AL_SOURCE_STATE, &state);
  return state;
}

}  // namespace media
