'use strict';
// Reads the JSON lines of bench/run-startup and prints the medians of the
// program beside the bare window, with their ratios and the goals.
//   node bench/summarize-startup.js FIGURES_FILE

const fs = require('node:fs');

const figures = fs.readFileSync(process.argv[2], 'utf8').split('\n')
  .filter((line) => line.startsWith('{')).map((line) => JSON.parse(line));

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length > 0 ? sorted[Math.floor(sorted.length / 2)] : null;
}

const of = (label, key) => figures.filter((figure) => figure.startup === label).map((figure) => figure[key]);
const rows = [
  ['exec -> first window mapped', 'exec_to_mapped_ms', 1, 'ms', 1.5],
  ['resident memory on the sign-in page', 'resident_kb', 1024, 'MB', 1.2],
];
const baselineRuns = figures.filter((figure) => figure.startup === 'baseline').length;
console.log(`${'start-up, medians'.padEnd(40)} ${'program'.padStart(10)} ${'bare'.padStart(10)}  ratio`);
for (const [title, key, scale, unit, goal] of rows) {
  const program = median(of('program', key));
  const bare = median(of('bare', key));
  const text = (value) => (value === null ? '-' : `${(value / scale).toFixed(1)} ${unit}`).padStart(10);
  const ratio = program === null || bare === null ? '-' : `${(program / bare).toFixed(2)}x`;
  const range = (values) => (values.length > 0
    ? `${(Math.min(...values) / scale).toFixed(0)}-${(Math.max(...values) / scale).toFixed(0)}` : '-');
  console.log(`${title.padEnd(40)} ${text(program)} ${text(bare)}  ${ratio}  (goal <= ${goal}x; `
    + `ranges ${range(of('program', key))} / ${range(of('bare', key))} ${unit}; `
    + `n=${of('program', key).length}/${of('bare', key).length})`);
  if (baselineRuns > 0) {
    const baseline = median(of('baseline', key));
    console.log(`${'  baseline build'.padEnd(40)} ${text(baseline)} ${text(bare)}  `
      + `${(baseline / bare).toFixed(2)}x  (range ${range(of('baseline', key))} ${unit})`);
  }
}
