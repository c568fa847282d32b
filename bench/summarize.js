'use strict';
// Reads the JSON lines of the probes of one run-performance and prints the
// figures against the goals, the project beside the native reference.
//   node bench/summarize.js FIGURES_FILE

const fs = require('node:fs');

const lines = fs.readFileSync(process.argv[2], 'utf8').split('\n').filter((line) => line.startsWith('{'));
const figures = lines.map((line) => JSON.parse(line));

function median(values) {
  const sorted = values.filter((value) => typeof value === 'number').sort((a, b) => a - b);
  return sorted.length > 0 ? sorted[Math.floor(sorted.length / 2)] : null;
}

const ms = (value) => (value === null ? '     -' : `${value.toFixed(1).padStart(6)} ms`);
const ratio = (a, b) => (a === null || b === null || b === 0 ? '   -' : `${(a / b).toFixed(2)}x`);

function share(echoes) {
  const sum = (key) => echoes.reduce((total, echo) => total + (echo[key] || 0), 0);
  const total = sum('total_samples');
  return {
    concealed: total > 0 ? (100 * sum('concealed_samples')) / total : null,
    discarded: sum('packets_discarded'),
    received: sum('packets_received'),
  };
}

const webrtc = figures.filter((figure) => figure.leg === 'webrtc');
const cases = [];
for (const figure of webrtc) {
  const key = `${figure.policy}, STUN ${figure.stun}`;
  if (!cases.includes(key)) cases.push(key);
}
const firstOfProcess = (figure) => figure.session === 0;

console.log('WebRTC leg, medians (project = GStreamer client, native = the stand-in\'s WebRTC library)');
console.log(`${'case'.padEnd(52)} ${'project'.padStart(10)} ${'native'.padStart(10)}  ratio`);
for (const key of cases) {
  const of = (client) => webrtc.filter((figure) => `${figure.policy}, STUN ${figure.stun}` === key && figure.client === client);
  const project = of('project');
  const native = of('native');
  for (const [label, pick] of [['first of a process', firstOfProcess], ['later', (figure) => !firstOfProcess(figure)]]) {
    const setupProject = median(project.filter(pick).map((figure) => figure.setup_ms));
    const setupNative = median(native.filter(pick).map((figure) => figure.setup_ms));
    console.log(`${`offer -> connected (${label}), ${key}`.padEnd(52)} ${ms(setupProject)} ${ms(setupNative)}  ${ratio(setupProject, setupNative)}  (goal <= 1.30x; n=${project.filter(pick).length}/${native.filter(pick).length})`);
  }
  const tripProject = median(project.map((figure) => figure.round_trip_ms));
  const tripNative = median(native.map((figure) => figure.round_trip_ms));
  console.log(`${`push -> echo -> received, ${key}`.padEnd(52)} ${ms(tripProject)} ${ms(tripNative)}  ${ratio(tripProject, tripNative)}`);
  const ungathered = native.filter((figure) => figure.gathered === false).length;
  if (ungathered > 0) {
    console.log(`  (${ungathered} native session(s) had not finished gathering after 10 s and offered what they had)`);
  }
  const echoProject = share(project.map((figure) => figure.echo));
  const echoNative = share(native.map((figure) => figure.echo));
  const percent = (value) => (value === null ? '-' : `${value.toFixed(2)} %`);
  console.log(`${'  echo receiver: concealed, discarded packets'.padEnd(52)} ${percent(echoProject.concealed).padStart(10)} ${percent(echoNative.concealed).padStart(10)}  (${echoProject.discarded}/${echoProject.received} and ${echoNative.discarded}/${echoNative.received} discarded)`);
}

const warmUps = webrtc.filter((figure) => figure.client === 'project' && figure.session === 0).map((figure) => figure.dtls_warm_up_ms);
if (median(warmUps) !== null) {
  console.log(`${'DTLS certificate, made ahead on a worker thread'.padEnd(52)} ${ms(median(warmUps))}  (before the first offer, off its path)`);
}

const road = figures.find((figure) => figure.leg === 'whole road');
if (road) {
  const latencies = [...road.latencies_ms].sort((a, b) => a - b);
  const whole = median(latencies);
  const trip = median(webrtc.filter((figure) => figure.client === 'project' && figure.policy === 'any candidate' && figure.stun === 'configured').map((figure) => figure.round_trip_ms));

  const lagMs = 20;
  console.log('');
  console.log(`Whole road, microphone -> virtual device: median ${ms(whole)}, min ${ms(latencies[0])}, max ${ms(latencies[latencies.length - 1])} (${latencies.length} chirps; one stereo recorder)`);
  const spread = latencies.length > 0 ? latencies[latencies.length - 1] - latencies[0] : null;
  console.log(`  chirp by chirp             ${road.latencies_ms.map((latency) => latency.toFixed(1)).join(' ')} ms   (spread ${ms(spread)})`);
  console.log(`  output queue wait          median ${ms(road.queue_wait_median_ms)}   mean ${ms(road.queue_wait_mean_ms)}   worst ${ms(road.queue_wait_worst_ms)}   (per block, put -> callback; goal: median <= 10 ms, worst <= 25 ms)`);
  if (road.queue_depth_counts) {
    const seen = road.queue_depth_counts.reduce((total, count) => total + count, 0);
    const shares = road.queue_depth_counts.map((count, depth) => `${depth}${depth === 3 ? '+' : ''}: ${((100 * count) / Math.max(seen, 1)).toFixed(0)} %`);
    console.log(`  queue depth seen           ${shares.join(', ')}`);
  }
  console.log(`  blocks skipped / dropped   ${road.skipped_blocks} / ${road.dropped_blocks}`);
  console.log(`  Opus, echo, jitter buffer  ${ms(trip)}   (the WebRTC leg's round trip above)`);
  console.log(`  one-block hand-over lag    ${ms(lagMs)}   (fixed)`);
  if (whole !== null && trip !== null) {
    const rest = whole - trip - lagMs - road.queue_wait_mean_ms;
    console.log(`  the rest                   ${ms(rest)}   (microphone buffering + denoiser + callback -> device; fixed but for ~2 ms of the first)`);
  }
  console.log(`  CPU while streaming        ${road.cpu_percent.toFixed(1)} % of one core   (goal <= 5 %)`);
  console.log(`  wake-ups while streaming   ${road.wakeups_per_s.toFixed(0)} per second   (voluntary context switches; goal <= 500)`);
  console.log(`  peak resident memory       ${road.peak_resident_mb.toFixed(1)} MB`);
  const echo = share([road.echo]);
  console.log(`  echo receiver              concealed ${echo.concealed === null ? '-' : echo.concealed.toFixed(2)} %, discarded ${echo.discarded} of ${echo.received} packets`);
  console.log('  per thread                 CPU % of one core, wake-ups per second');
  const threads = Object.entries(road.threads).sort((a, b) => b[1].wakeups_per_s - a[1].wakeups_per_s);
  for (const [name, use] of threads) {
    console.log(`    ${name.padEnd(22)} ${use.cpu_percent.toFixed(2).padStart(6)} %  ${use.wakeups_per_s.toFixed(0).padStart(6)} /s`);
  }
}
