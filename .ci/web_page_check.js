// Loads web copies in headless Chromium and compares each page's <pre> with what a real
// terminal (tmux, 80 columns) showed of the same board's colour copy: every character
// of every row, and for every cell that is not blank the colour the browser computes
// against the DOS palette's colour of the terminal's. Any console error (a refused
// style among them) and any request that leaves the page's own file fail the check.
//
//   CHROMIUM=PATH node web_page_check.js FOLDER [--bar NAME=RGB] [--picture NAME=PNG]
//
// FOLDER holds NAME.html and NAME.screen (tmux's capture-pane -p -e of the colour copy)
// for each board; --bar names a board whose bar glyph cells must all be drawn in RGB
// ("rgb(0, 170, 0)"); --picture takes a picture of a board's page.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

const DOS_PALETTE = [
  [0, 0, 0], [170, 0, 0], [0, 170, 0], [170, 85, 0], [0, 0, 170], [170, 0, 170], [0, 170, 170],
  [170, 170, 170], [85, 85, 85], [255, 85, 85], [85, 255, 85], [255, 255, 85], [85, 85, 255],
  [255, 85, 255], [85, 255, 255], [255, 255, 255],
].map(([r, g, b]) => `rgb(${r}, ${g}, ${b})`);

// The rows of a capture, each cell a character and its colour's number, the SGR state
// carried from row to row as tmux writes it.
function screenRows(capture) {
  const rows = [];
  let colour = 7;
  let bold = false;
  for (const line of capture.replace(/\n$/, '').split('\n')) {
    const row = [];
    for (let at = 0; at < line.length;) {
      const sequence = /^\x1b\[([0-9;]*)m/.exec(line.slice(at));
      if (!sequence) {
        const character = String.fromCodePoint(line.codePointAt(at));
        row.push([character, bold && colour < 8 ? colour + 8 : colour]);
        at += character.length;
        continue;
      }
      const parameters = sequence[1] === '' ? [0] : sequence[1].split(';').map(Number);
      for (let i = 0; i < parameters.length; ++i) {
        const p = parameters[i];
        if (p === 0) [colour, bold] = [7, false];
        else if (p === 1) bold = true;
        else if (p === 22) bold = false;
        else if (p >= 30 && p <= 37) colour = p - 30;
        else if (p === 39) colour = 7;
        else if (p >= 90 && p <= 97) colour = p - 90 + 8;
        else if (p === 38 && parameters[i + 1] === 5) colour = parameters[(i += 2)];
        else if (!(p >= 40 && p <= 49) && p !== 5 && p !== 25) {
          throw new Error(`the terminal's capture sets ${p}, which this check cannot read`);
        }
      }
      at += sequence[0].length;
    }
    rows.push(row);
  }
  return rows;
}

// The rows of the page's <pre>, each character with the colour the browser draws it in.
function pageRows() {
  const rows = [[]];
  const walker = document.createTreeWalker(document.querySelector('pre'), NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const colour = getComputedStyle(node.parentElement).color;
    for (const character of node.data) {
      if (character === '\n') rows.push([]);
      else rows[rows.length - 1].push([character, colour]);
    }
  }
  return rows;
}

function trimmed(rows) {
  const kept = rows.map((row) => {
    let end = row.length;
    while (end > 0 && row[end - 1][0] === ' ') --end;
    return row.slice(0, end);
  });
  while (kept.length > 0 && kept[kept.length - 1].length === 0) kept.pop();
  return kept;
}

function differences(name, shown, drawn) {
  const found = [];
  if (shown.length !== drawn.length) {
    found.push(`${name}: the terminal shows ${shown.length} rows, the page ${drawn.length}`);
  }
  for (let row = 0; row < Math.min(shown.length, drawn.length); ++row) {
    const text = (cells) => cells.map(([character]) => character).join('');
    if (text(shown[row]) !== text(drawn[row])) {
      found.push(`${name}, row ${row + 1}:\n  terminal ${text(shown[row])}\n  page     ${text(drawn[row])}`);
      continue;
    }
    shown[row].forEach(([character, colour], column) => {
      if (character !== ' ' && DOS_PALETTE[colour] !== drawn[row][column][1]) {
        found.push(`${name}, row ${row + 1}, column ${column + 1} (${character}): the terminal ` +
                   `draws ${DOS_PALETTE[colour]}, the page ${drawn[row][column][1]}`);
      }
    });
  }
  return found;
}

function options(argv) {
  const named = { bar: {}, picture: {} };
  for (let i = 1; i < argv.length; i += 2) {
    const [name, value] = argv[i + 1].split(/=(.*)/);
    named[argv[i].replace(/^--/, '')][name] = value;
  }
  return { folder: argv[0], ...named };
}

async function checkPage(context, folder, name, wanted) {
  const page = await context.newPage();
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`${name}: console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`${name}: page error: ${error}`));
  page.on('request', (request) => {
    if (!request.url().startsWith('file:')) problems.push(`${name}: requests ${request.url()}`);
  });
  await page.goto('file://' + path.resolve(folder, `${name}.html`));
  const drawn = trimmed(await page.evaluate(pageRows));
  const shown = trimmed(screenRows(fs.readFileSync(path.join(folder, `${name}.screen`), 'utf8')));
  problems.push(...differences(name, shown, drawn));
  if (wanted.bar[name]) {
    const bars = drawn.flat().filter(([character]) => character === '\u2588');
    const colours = [...new Set(bars.map(([, colour]) => colour))];
    if (bars.length === 0 || colours.join() !== wanted.bar[name]) {
      problems.push(`${name}: ${bars.length} bar cells drawn in ${colours.join(' and ')}`);
    }
    console.log(`${name}: ${bars.length} bar cells, all drawn in ${colours.join()}`);
  }
  if (wanted.picture[name]) {
    await page.screenshot({ path: wanted.picture[name], fullPage: true });
    console.log(`${name}: picture in ${wanted.picture[name]}`);
  }
  await page.close();
  console.log(`${name}: ${drawn.length} rows, ${drawn.flat().length} cells, as the terminal shows them` +
              (problems.length ? ` but for ${problems.length} differences` : ''));
  return problems;
}

async function main() {
  const wanted = options(process.argv.slice(2));
  const names = fs.readdirSync(wanted.folder).filter((file) => file.endsWith('.screen'))
    .map((file) => file.replace(/\.screen$/, '')).sort();
  if (names.length === 0) throw new Error(`no page with a terminal's capture in ${wanted.folder}`);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'korva-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM,
    headless: true,
    // Chromium's sandbox cannot start as root; any other user keeps it.
    chromiumSandbox: process.getuid() !== 0,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
    viewport: { width: 820, height: 600 },
  });
  const problems = [];
  try {
    for (const name of names) problems.push(...await checkPage(context, wanted.folder, name, wanted));
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  problems.forEach((problem) => console.log(problem));
  console.log(`${names.length} pages in Chromium, ${problems.length} differences from the terminal`);
  process.exitCode = problems.length === 0 ? 0 : 1;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
