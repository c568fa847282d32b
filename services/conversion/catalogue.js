'use strict';
// Languages and voices that the stand-in offers, and the voice samples it
// serves for them.

const languages = [
  { key: 'english', label: 'English', input_sample_rate: 24000, output_sample_rate: 24000 },
  { key: 'multi_language', label: 'Multi-language', input_sample_rate: 24000, output_sample_rate: 24000 },
];

const voices = [
  { language: 'english', label: 'Anna', key: 'anna', gender: 'female' },
  { language: 'english', label: 'Ben', key: 'ben', gender: 'male' },
  { language: 'english', label: 'Clara', key: 'clara', gender: 'female' },
  { language: 'multi_language', label: 'Dmitri', key: 'dmitri', gender: 'male' },
  { language: 'multi_language', label: 'Elena', key: 'elena', gender: 'female' },
];

// Sample rates are deliberately not 48000: the client replaces them.
function serviceSettings() {
  return {
    language: languages,
    voice: voices,
    input_sample_rate: 24000,
    output_sample_rate: 24000,
  };
}

// Half a second of a tone, mono 16-bit PCM at 48 kHz, one pitch per voice.
function voiceSampleWav(fileName) {
  const index = voices.findIndex((voice) => `${voice.language}_${voice.key}` === fileName);
  if (index < 0) return null;
  const rateHz = 48000;
  const frames = rateHz / 2;
  const pitchHz = 220 * (1 + index / 4);
  const data = Buffer.alloc(frames * 2);
  for (let i = 0; i < frames; i += 1) {
    data.writeInt16LE(Math.round(8000 * Math.sin((2 * Math.PI * pitchHz * i) / rateHz)), i * 2);
  }
  const header = Buffer.alloc(44);
  header.write('RIFF', 0, 'ascii');
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVE', 8, 'ascii');
  header.write('fmt ', 12, 'ascii');
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(rateHz, 24);
  header.writeUInt32LE(rateHz * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36, 'ascii');
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

module.exports = { serviceSettings, voiceSampleWav };
