'use strict';
// Reads the JSON lines of bench/run-start-response and prints each start
// and the medians against the goals.
//   node bench/summarize-start-response.js FIGURES_FILE

const fs = require('node:fs');

const starts = fs.readFileSync(process.argv[2], 'utf8').split('\n')
  .filter((line) => line.startsWith('{')).map((line) => JSON.parse(line));

function median(values) {
  const sorted = values.filter((value) => typeof value === 'number').sort((a, b) => a - b);
  return sorted.length > 0 ? sorted[Math.floor(sorted.length / 2)] : null;
}
const ms = (value) => (value === null ? '     -' : `${value.toFixed(1).padStart(6)} ms`);

if (starts.length === 0) {
  console.log('Start: no start reached "Listening..." (see start-response-errors.log in the build folder)');
  process.exit(0);
}
// The first start of a process creates the streams; later ones with the
// same settings do not.
function summarize(label, builds) {
  console.log(`Start in the program's window, ${label} (${builds.length} starts)`);
  for (const start of builds) {
    console.log(`  start ${start.start}: click -> busy drawn ${ms(start.click_to_busy_drawn_ms)}, `
      + `Start -> "Listening..." ${ms(start.start_to_listening_ms)} (offer -> connected ${ms(start.offer_to_connected_ms)}), `
      + `longest GUI stall ${ms(start.longest_gui_stall_ms)}`);
  }
  const groups = [['first start', builds.filter((start) => start.start === 0)],
    ['later starts', builds.filter((start) => start.start > 0)]];
  for (const [title, group] of groups) {
    if (group.length === 0) continue;
    const pick = (key) => median(group.map((start) => start[key]));
    const setup = pick('offer_to_connected_ms');
    const listening = pick('start_to_listening_ms');
    console.log(`  ${title} (median of ${group.length})`);
    console.log(`${'    click -> busy state drawn'.padEnd(44)} ${ms(pick('click_to_busy_drawn_ms'))}  (goal <= 50 ms)`);
    console.log(`${'    Start -> "Listening..."'.padEnd(44)} ${ms(listening)}  (goal <= offer -> connected + 60 ms = ${ms(setup === null ? null : setup + 60)}; `
      + `excess over offer -> connected ${ms(listening === null || setup === null ? null : listening - setup)})`);
    console.log(`${'    longest GUI thread stall'.padEnd(44)} ${ms(pick('longest_gui_stall_ms'))}`);
  }
}
for (const build of ['program', 'baseline']) {
  const builds = starts.filter((start) => (start.build ?? 'program') === build);
  if (builds.length > 0) summarize(build === 'program' ? 'this build' : 'baseline build', builds);
}
