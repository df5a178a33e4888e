// Loads a movie's page in headless Chromium (Debian's /usr/bin/chromium,
// driven by playwright-core from third_party/web) and reads the colour of
// the page at given times and places, from screenshots.
//
//   node sample_colours.mjs URL SAMPLES [--viewport WxH] [--timeout MS]
//                           [--renderer NAME]
//
// SAMPLES is a JSON array (or "-" to read it from standard input) of
//   {"at": MS, "x": FRACTION, "y": FRACTION}
// with, optionally,
//   "until": MS, "expect": "#rrggbb", "tolerance": N  sample again and again
//       from "at" until the colour is within N (per channel, default 40) of
//       "expect" or "until" has passed
//   "save": "FILE.png"  also save a screenshot of the whole page then.
//   "key": NAME  press a key (Playwright's names: "ArrowRight", "Space",
//       "k", ...) at "at", before reading
//   "mouse": "click" | "dblclick" | "move"  the mouse at x, y at "at"
//   "fullscreen": true | false  expect the page's player element to be (or
//       not to be) in full screen; read with the colour, like "expect"
// Times count from the moment the page's player started the movie
// (html[data-player="playing"], window.slideShowStart); on other pages, from
// the end of loading. x and y are fractions of the page's width and height.
//
// Prints one JSON object: {"url", "renderer", "samples": [{"at", "t", "x",
// "y", "colour", "rgb", "match", "tries"}]} with "t" the movie time the
// colour was taken at. Exit status 0 when every expectation was met, 1 when
// one was not, 2 when the page could not be loaded or the player did not
// start.
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const webModules =
  process.env.PELMORA_WEB_MODULES || path.join(here, "..", "..", "third_party", "web");
const require = createRequire(path.join(webModules, "package.json"));

export const chromiumPath = process.env.CHROMIUM || "/usr/bin/chromium";
export const chromiumFlags = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

// Decodes an 8-bit, non-interlaced PNG (grey, RGB, grey + alpha, RGBA) as
// screenshots are; returns {width, height, channels, pixels}.
export function decodePng(buffer) {
  const signature = "89504e470d0a1a0a";
  if (buffer.subarray(0, 8).toString("hex") !== signature) throw new Error("not a PNG");
  let pos = 8;
  let width = 0, height = 0, depth = 0, colourType = 0, interlace = 0;
  const idat = [];
  while (pos + 8 <= buffer.length) {
    const length = buffer.readUInt32BE(pos);
    const type = buffer.toString("latin1", pos + 4, pos + 8);
    const data = buffer.subarray(pos + 8, pos + 8 + length);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      depth = data[8];
      colourType = data[9];
      interlace = data[12];
    } else if (type === "IDAT") {
      idat.push(data);
    } else if (type === "IEND") {
      break;
    }
    pos += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[colourType];
  if (depth !== 8 || !channels || interlace !== 0)
    throw new Error(`unsupported PNG (depth ${depth}, colour type ${colourType})`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? pixels[y * stride + i - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const c = y > 0 && i >= channels ? pixels[(y - 1) * stride + i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + i] = v & 0xff;
    }
  }
  return { width, height, channels, pixels };
}

function hex(rgb) {
  return "#" + rgb.map((v) => v.toString(16).padStart(2, "0")).join("");
}

function parseColour(text) {
  const m = /^#?([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(text || "");
  if (!m) throw new Error(`colour "${text}" is not #rrggbb`);
  return [1, 2, 3].map((i) => parseInt(m[i], 16));
}

// The mean colour of the 3 x 3 pixels around a point of the page.
async function colourAt(page, viewport, fx, fy) {
  const x = Math.min(viewport.width - 3, Math.max(0, Math.round(fx * viewport.width) - 1));
  const y = Math.min(viewport.height - 3, Math.max(0, Math.round(fy * viewport.height) - 1));
  const png = decodePng(await page.screenshot({ clip: { x, y, width: 3, height: 3 } }));
  const sum = [0, 0, 0];
  const count = png.width * png.height;
  for (let i = 0; i < count; i++)
    for (let k = 0; k < 3; k++) sum[k] += png.pixels[i * png.channels + (png.channels < 3 ? 0 : k)];
  return sum.map((s) => Math.round(s / count));
}

// Samples one page; see the top of the file. Returns the report object.
export async function sampleColours(url, samples, options = {}) {
  const { chromium } = require("playwright-core");
  const viewport = options.viewport || { width: 640, height: 480 };
  const timeout = options.timeout || 90000;
  const userData = fs.mkdtempSync(path.join(os.tmpdir(), "pelmora-chromium-"));
  const report = { url, renderer: null, samples: [] };
  const context = await chromium.launchPersistentContext(userData, {
    executablePath: chromiumPath,
    headless: true,
    args: chromiumFlags,
    viewport,
    timeout,
  });
  try {
    const page = context.pages()[0] || (await context.newPage());
    const problems = [];
    page.on("console", (m) => {
      const used = /Used renderer: ([\w-]+)/.exec(m.text());
      if (used) report.renderer = used[1];
      if (m.type() === "error") problems.push(m.text());
    });
    page.on("pageerror", (e) => problems.push(e.message));
    if (options.renderer)
      await page.addInitScript((renderer) => {
        window.RufflePlayer = { config: { preferredRenderer: renderer } };
      }, options.renderer);
    await page.goto(url, { timeout, waitUntil: "load" });
    const ours = await page.evaluate(() => "player" in document.documentElement.dataset);
    if (ours) {
      try {
        await page.waitForFunction(
          () => document.documentElement.dataset.player !== "loading",
          null,
          { timeout, polling: 50 },
        );
      } catch (e) {
        throw new Error(`the player did not start within ${timeout} ms (${problems.join("; ")})`);
      }
      const state = await page.evaluate(() => document.documentElement.dataset.player);
      if (state !== "playing") {
        const note = await page.evaluate(() => document.getElementById("note").textContent);
        throw new Error(`the player failed: ${note} (${problems.join("; ")})`);
      }
    } else {
      await page.evaluate(() => {
        window.slideShowStart = performance.now();
      });
    }
    const movieTime = () => page.evaluate(() => performance.now() - window.slideShowStart);
    const ordered = samples.map((s, i) => ({ ...s, index: i })).sort((a, b) => a.at - b.at);
    const results = [];
    for (const s of ordered) {
      const expect = s.expect ? parseColour(s.expect) : null;
      const tolerance = s.tolerance ?? 40;
      const until = s.until ?? s.at;
      let wait = s.at - (await movieTime());
      if (wait > 0) await page.waitForTimeout(wait);
      if (s.key) await page.keyboard.press(s.key);
      if (s.mouse) {
        const mx = s.x * viewport.width, my = s.y * viewport.height;
        if (s.mouse === "click") await page.mouse.click(mx, my);
        else if (s.mouse === "dblclick") await page.mouse.dblclick(mx, my);
        else await page.mouse.move(mx, my);
      }
      const fullscreen = () =>
        page.evaluate(() => {
          const e = document.fullscreenElement;
          return !!e && (e.id === "player" || !!e.querySelector("#player"));
        });
      let tries = 0;
      let result;
      while (true) {
        const t = await movieTime();
        const rgb = await colourAt(page, viewport, s.x, s.y);
        tries++;
        result = { at: s.at, t: Math.round(t), x: s.x, y: s.y, colour: hex(rgb), rgb, tries };
        if (expect) result.match = rgb.every((v, k) => Math.abs(v - expect[k]) <= tolerance);
        if (s.fullscreen !== undefined) {
          const seen = await fullscreen();
          result.match = (result.match ?? true) && seen === s.fullscreen;
          result.fullscreen = seen;
        }
        if (result.match === undefined || result.match || t >= until) break;
        await page.waitForTimeout(Math.min(100, Math.max(0, until - t)));
      }
      if (s.save) await page.screenshot({ path: s.save });
      results[s.index] = result;
    }
    report.samples = results;
  } finally {
    await context.close();
    fs.rmSync(userData, { recursive: true, force: true });
  }
  return report;
}

async function main(argv) {
  const usage =
    "usage: sample_colours.mjs URL SAMPLES|- [--viewport WxH] [--timeout MS] [--renderer NAME]";
  const positional = [];
  const options = {};
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === "--viewport") {
      const m = /^(\d+)x(\d+)$/.exec(argv[++i] || "");
      if (!m) throw new Error(usage);
      options.viewport = { width: Number(m[1]), height: Number(m[2]) };
    } else if (a === "--timeout") {
      options.timeout = Number(argv[++i]);
    } else if (a === "--renderer") {
      options.renderer = argv[++i];
    } else {
      positional.push(a);
    }
  }
  if (positional.length !== 2) throw new Error(usage);
  const text = positional[1] === "-" ? fs.readFileSync(0, "utf8") : positional[1];
  const samples = JSON.parse(text);
  if (!Array.isArray(samples)) throw new Error("SAMPLES must be a JSON array");
  const report = await sampleColours(positional[0], samples, options);
  process.stdout.write(JSON.stringify(report) + "\n");
  return report.samples.every((s) => s.match !== false) ? 0 : 1;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  main(process.argv.slice(2)).then(
    (status) => process.exit(status),
    (error) => {
      process.stderr.write(`sample_colours: ${error.message}\n`);
      process.exit(2);
    },
  );
}
