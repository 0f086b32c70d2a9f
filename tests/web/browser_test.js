#!/usr/bin/env node
// bbshost serve in a real headless Chromium: a sysop signs in and uses every
// screen with the mouse and the keyboard, two sysops work at once, requests
// without a session or token are refused, sign-ins are throttled, hostile
// database texts stay text. The database is checked with sqlite3 after each
// change. Screenshots of every screen go to --shots for a person to look at.
//
//   node browser_test.js --bbshost PATH --plugin PATH --shots DIR [--chromium PATH]
'use strict';

const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const BBSHOST = args.bbshost;
const PLUGIN = args.plugin;
const SHOTS = args.shots || path.join(process.cwd(), 'web-screenshots');
const CHROMIUM = args.chromium || process.env.CHROMIUM || findOnPath(['chromium', 'chromium-browser']);

function findOnPath(names) {
  for (const dir of (process.env.PATH || '').split(':'))
    for (const n of names) if (fs.existsSync(path.join(dir, n))) return path.join(dir, n);
  return '';
}

// Every wait is for a condition; this bound only turns a hang into a failure
// that says what it waited for, well before the test's own time limit.
const LONGEST_WAIT = 120000;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velloran-web-'));
const DB = path.join(work, 'bbs.db');
fs.mkdirSync(SHOTS, { recursive: true });

// ---------------------------------------------------------------- the database
function sql(query) {
  return execFileSync('sqlite3', ['-cmd', '.timeout 60000', DB, query], { encoding: 'latin1' }).trim();
}
function sqlValue(query) { return sql(query); }
// A text as an SQL expression of its bytes: control bytes through char().
function sqlText(text) {
  const parts = [];
  let plain = '';
  for (const ch of text) {
    const code = ch.charCodeAt(0);
    if (code < 32 || code === 127) {
      if (plain) parts.push("'" + plain.replace(/'/g, "''") + "'");
      plain = '';
      parts.push('char(' + code + ')');
    } else {
      plain += ch;
    }
  }
  if (plain || !parts.length) parts.push("'" + plain.replace(/'/g, "''") + "'");
  return parts.join(' || ');
}

function bbshost(words, input) {
  return execFileSync(BBSHOST, words, { input: input || '', encoding: 'utf8', env: Object.assign({}, process.env, { VELLORAN_PLUGIN: PLUGIN }) });
}

// The hostile texts, how the view carries each (control bytes as their pictures), and how the page
// draws them: a picture as its caret form, which every font has.
const HOSTILE = [
  '<script>window.__pwned=1</script>',
  '<img src=x onerror="window.__pwned=1">',
  '&amp; &lt;b&gt; &#x3c;',
  '"quoted" \'single\' `back`',
  'ctrl\x01\x07\x1b[31mred',
  'x'.repeat(300),
];
const shownAs = (t) => t.replace(/[\x00-\x1f]/g, (c) => String.fromCharCode(0x2400 + c.charCodeAt(0))).replace(/\x7f/g, '\u2421');
const drawnAs = (t) => t.replace(/[\u2400-\u241f]/g, (c) => '^' + String.fromCharCode(c.charCodeAt(0) - 0x2400 + 64)).replace(/\u2421/g, '^?');

// Users as another program might write them, under the letter Y (and one with no name at
// all): quotes, brackets, printf marks, every text at its longest, numbers past their fields,
// Latin-1 bytes, dates before 1900; SQL expressions, so bytes are written as bytes.
const ODD_USERS = [
  { last: "'Y''Brien'", first: `'Ann "Q"'`, handle: `'"quoted"'`, City: `'Ca''n "Town"'`, Company: `'"ACME" ''Ltd'''` },
  { last: "'Y[Admin]'", first: "'(root)'", handle: "'{x}<y>'", City: "'[City]'", Company: "'(Co), [Inc]'" },
  { last: "'Y%s%n%s'", first: "'%d%d'", handle: "'%n%n%n'", City: "'%s'", Company: "'%s%s%s%s%n'" },
  { last: "'Ywolfeschlegelstein'", first: "'Maximiliana-Wilhelmi'", handle: `'${'Handle'.repeat(8)}'`,
    City: "'Llanfairpwllgwyngyllgogerychwyrndrobwllll'",
    Company: "'International Consolidated Widgets and Gadgets Manufacturing Company of Greater Springfield'" },
  { last: "'Ybig'", first: "'Numbers'", handle: "'bignum'", Balance: '5000000000', TotalRevenue: '-5000000000',
    BytesUploaded: '1099511627776', DayByte: '9999999999', CallTime: '70000' },
  { last: "CAST(X'59FC6C6C6572' AS TEXT)", first: "CAST(X'52656EE965' AS TEXT)", handle: "CAST(X'C6F8E5A3A9BF' AS TEXT)",
    City: "CAST(X'5AFC72696368' AS TEXT)" },
  { last: "'Yold'", first: "'Timer'", handle: "'oldtimer'", birth: '-26000000', FirstCall: '-1000000', LastCall: '-1440',
    expiration: '-52000000' },
  { last: "''", first: "''", handle: "''" },
];

function makeOddUsers() {
  for (const u of ODD_USERS) sql(`INSERT INTO "user"(${Object.keys(u).join(', ')}) VALUES (${Object.values(u).join(', ')})`);
  const idOf = (last) => sqlValue(`SELECT id FROM "user" WHERE last = ${last}`);
  // More credits than the list holds; a credit, calls and a mail before 1900; a mail full of control bytes.
  sql(`WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 510)
       INSERT INTO credit(UserID, Amount, Date, Processed, Expire, Card, Item, Holder, Address)
       SELECT ${idOf("'Ybig'")}, k * 137, 66000000 + k * 1440, -2147483648, 66900000, 'VISA', 'Item ' || k, 'H', '' FROM n`);
  const old = idOf("'Yold'");
  sql(`INSERT INTO credit(UserID, Amount, Date, Processed, Expire, Card, Item, Holder, Address)
       VALUES (${old}, 1999, -26000000, -25000000, -1440, 'Disc"over', 'Old (purchase)', 'Holder', 'A' || char(7) || 'B')`);
  sql(`INSERT INTO log(UserID, Date, Second, Code) VALUES (${old}, -26000000, 0, 1), (${old}, -1440, 59, 99999)`);
  sql(`INSERT INTO mail(userid, fromid, sent, received, attach, subject, body)
       VALUES (${idOf("'Y''Brien'")}, ${old}, -26000000, -2147483648, 'C:\\' || char(1) || 'X.DOC',
               'Ctrl' || char(7) || char(27) || '[1m [with] "quotes" %s%n and a long tail that goes on and on',
               'A bell' || char(7) || ', an escape' || char(27) || '[31m red' || char(13) || char(10) || 'C1:' ||
               CAST(X'8D9B' AS TEXT) || char(13) || char(10) || 'one line without a break ' || replace(hex(zeroblob(200)), '0', 'w'))`);
}

function makeDatabase() {
  bbshost(['demo', DB, '--users', '40', '--credits', '200', '--log', '400', '--mail', '120']);
  bbshost(['--db', DB, 'sysop', 'add', 'anne'], 'anne-password\n');
  bbshost(['--db', DB, 'sysop', 'add', 'bob'], 'bob-password\n');
  bbshost(['--db', DB, 'sysop', 'add', 'carl'], 'carl-password\n');
  // One user whose every text is hostile, with a credit and a mail, under the letter Q.
  HOSTILE.forEach((t, k) => {
    sql(`INSERT INTO "user"(first, last, handle, City, Company) VALUES (${sqlText(t.slice(0, 20))}, ${sqlText('Q' + t.slice(0, 19))}, ${sqlText(t.slice(0, 40))}, ${sqlText(t.slice(0, 40))}, ${sqlText(t)})`);
    const id = sqlValue('SELECT max(id) FROM "user"');
    sql(`INSERT INTO credit(UserID, Amount, Date, Processed, Expire, Card, Number, Approval, Item, Holder, Address)
         SELECT ${id}, Amount, Date, Processed, Expire, Card, Number, Approval, ${sqlText(t)}, ${sqlText(t.slice(0, 30))}, ${sqlText(t + '\r\n' + t)} FROM credit LIMIT 1`);
    sql(`INSERT INTO mail(userid, fromid, sent, received, subject, body)
         SELECT ${id}, fromid, sent, received, ${sqlText(t)}, ${sqlText(t + '\r\n' + t)} FROM mail LIMIT 1`);
  });
}

// ---------------------------------------------------------------- the server
function startServer(extra) {
  return new Promise((resolve, reject) => {
    const p = spawn(BBSHOST, ['serve', '--db', DB, '--plugin', PLUGIN, '--listen', '127.0.0.1:0'].concat(extra || []),
                    { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    p.stdout.on('data', (d) => {
      out += d;
      const m = /bbshost serve: (https?:\/\/\S+)/.exec(out);
      if (m) resolve({ proc: p, url: m[1], stderr: () => err });
    });
    p.stderr.on('data', (d) => { err += d; });
    p.on('exit', (code) => reject(new Error('bbshost serve ended with ' + code + ': ' + err)));
  });
}

// Stops a server and checks it ended cleanly: status 0, no sanitizer report.
async function stopServer(server) {
  const code = await new Promise((resolve) => {
    server.proc.removeAllListeners('exit');
    server.proc.on('exit', (c, signal) => resolve(signal || c));
    server.proc.kill('SIGTERM');
  });
  expect(code === 0 && !/Sanitizer|runtime error/.test(server.stderr()),
         'bbshost serve ended with ' + code + ': ' + server.stderr().slice(-2000));
}

// ---------------------------------------------------------------- the browser
const launched = [];
async function browser(extraArgs) {
  const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  const b = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: flags.concat(extraArgs || []),
    userDataDir: fs.mkdtempSync(path.join(work, 'profile-')),
  });
  launched.push(b);
  return b;
}

// A tab that keeps the page's errors, before it loads anything.
async function blankPage(b) {
  const page = await b.newPage();
  page.setDefaultTimeout(LONGEST_WAIT);
  await page.setViewport({ width: 1000, height: 760 });
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  page.on('dialog', (d) => { page.errors.push('a dialog opened: ' + d.message()); d.dismiss(); });
  return page;
}

async function newPage(b, url) {
  const page = await blankPage(b);
  await page.goto(url);
  return page;
}

async function signIn(page, name, password) {
  await page.waitForSelector('#login-name', { visible: true });
  await page.evaluate(() => { document.querySelector('#login-name').value = ''; document.querySelector('#login-password').value = ''; });
  await page.type('#login-name', name);
  await page.type('#login-password', password);
  await page.click('#login-submit');
}

async function signedIn(page, name, password) {
  await signIn(page, name, password);
  await page.waitForSelector('#dialog .c', { visible: true });
  await screen(page, 1);
  expectEq(await page.$eval('#login-password', (e) => e.value), '', 'the password left in the page after the sign-in');
}

// A request made as a program (or a proxy) would, with any headers and a path
// sent as it is: its status, headers and body.
function request(url, { method = 'GET', headers = {}, form, rawPath } = {}) {
  const http = require('http');
  const u = new URL(url);
  const body = form ? new URLSearchParams(form).toString() : '';
  if (form) headers = Object.assign({ 'Content-Type': 'application/x-www-form-urlencoded', 'Content-Length': body.length }, headers);
  return new Promise((resolve, reject) => {
    const req = http.request({ host: u.hostname, port: u.port, path: rawPath || u.pathname, method, headers, agent: false }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: text }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

const settle = (page) => page.evaluate(() => window.velloranSettled());

async function screen(page, number) {
  await settle(page);
  await page.waitForFunction((n) => document.querySelector('#dialog').dataset.number === String(n), {}, number)
    .catch(async () => {
      const now = await page.evaluate(() => document.querySelector('#dialog').dataset.number);
      const status = await page.evaluate(() => document.querySelector('#status').textContent);
      throw new Error('expected screen ' + number + ', showing ' + now + ' (status: ' + status + ')');
    });
  await expectLaidOut(page);
}

// Every control of the screen up is drawn inside the box its template gives
// it, at its left and width, clear of the dialog's edge; a label's, a
// button's or a check box's text is not cut off at any side (a value too long
// for its box ends in an ellipsis instead), and other controls keep a line (8
// dialog units) or their whole height; no two controls other than frames
// overlap, and no frame's edge runs across one.
async function expectLaidOut(page) {
  const faults = await page.evaluate(async () => {
    const v = (await fetch('/api/view', { credentials: 'same-origin' }).then((r) => r.json())).view;
    const dlg = document.querySelector('#dialog');
    if (!v || !v.screen || String(v.screen.number) !== dlg.dataset.number) return [];  // moved on meanwhile
    const css = getComputedStyle(document.documentElement);
    const ux = parseFloat(css.getPropertyValue('--ux')), uy = parseFloat(css.getPropertyValue('--uy'));
    const client = dlg.querySelector('.client').getBoundingClientRect();
    const out = [];
    // The refusals above the dialog and the dialog itself fit between the bar and the status line.
    const stage = document.querySelector('#stage').getBoundingClientRect();
    const notes = document.querySelector('#notes');
    for (const e of [notes, dlg]) {
      const r = e.getBoundingClientRect();
      if (!e.hidden && (r.top < stage.top - 0.5 || r.bottom > stage.bottom + 0.5)) out.push('#' + e.id + ' reaches out of the window');
    }
    // The refusals are read before the screen below them, which may say the save succeeded.
    if (!notes.hidden && notes.getBoundingClientRect().bottom > dlg.getBoundingClientRect().top + 0.5) out.push('#notes run into the dialog');
    const boxes = [];
    const frames = [];
    const px = 0.5;  // rounding
    for (const c of v.screen.controls) {
      const el = dlg.querySelector(`.c[data-i="${c.i}"]`);
      if (!el) continue;
      const r = el.getBoundingClientRect();
      const box = { left: r.left - client.left, top: r.top - client.top, right: r.right - client.left, bottom: r.bottom - client.top };
      box.name = c.kind + ' ' + c.id + ' "' + c.text.slice(0, 20) + '"';
      if (box.right > client.width - 1 + px || box.bottom > client.height - 1 + px) out.push(box.name + ' lies on the dialog\'s edge');
      if (c.kind === 'frame') { frames.push(box); continue; }
      if (Math.abs(box.left - c.x * ux) > px || Math.abs(box.right - box.left - c.w * ux) > px ||
          box.top < c.y * uy - px || box.bottom > (c.y + c.h) * uy + px)
        out.push(box.name + ' is drawn outside its template box');
      const line = c.kind === 'edit' && !c.multiline ? el.querySelector('.view') : el;
      if (c.kind === 'static' || c.kind === 'button' || line !== el) {
        // The text's own box (its font's height) inside the control's, within its borders.
        const text = document.createRange();
        text.selectNodeContents(line === el ? el : line.querySelector('.line'));
        const t = text.getBoundingClientRect();
        const inner = line === el ? r : line.getBoundingClientRect();
        const border = line === el ? parseFloat(getComputedStyle(el).borderTopWidth) || 0 : 0;
        if (t.height > 0 && (t.top < inner.top + border - px || t.bottom > inner.bottom - border + px))
          out.push(box.name + ' cuts its text off: ' + t.height.toFixed(1) + ' px of text in ' + r.height.toFixed(1) + ' px');
        if (line === el && !el.classList.contains('cut') && t.width > 0 &&
            (t.left < inner.left + border - px || t.right > inner.right - border + px))
          out.push(box.name + ' cuts its text off at the side: ' + t.width.toFixed(1) + ' px of text in ' + r.width.toFixed(1) + ' px');
      } else if (box.bottom - box.top < Math.min(c.h, 8) * uy - px) {
        out.push(box.name + ' is cut off: ' + (box.bottom - box.top) + ' px high');
      }
      if (c.kind === 'radio' || c.kind === 'check') {
        const text = document.createRange();
        text.selectNodeContents(el.querySelector('.label'));
        const t = text.getBoundingClientRect();
        if (t.width > 0 && t.right > r.right + px) out.push(box.name + ' cuts its text off at the side');
      }
      if (box.right > client.width + px || box.bottom > client.height + px) out.push(box.name + ' reaches out of the dialog');
      boxes.push(box);
    }
    // A control byte's caret form in an edit or a list takes the one cell the model counts for it.
    const cellW = 4 * ux;
    for (const box of dlg.querySelectorAll('.c.edit .ctl, .c.list .ctl'))
      if (Math.abs(box.getBoundingClientRect().width - cellW) > px) out.push('a control byte takes ' + box.getBoundingClientRect().width.toFixed(1) + ' px, not a cell');
    // The control with the focus shows it: a list on its selected row, or on its first one when none is.
    const focused = v.screen.controls[v.screen.focus];
    if (focused && focused.kind === 'list' && !dlg.querySelector(`.c[data-i="${focused.i}"] .caretrow, .c[data-i="${focused.i}"] .focusbox`))
      out.push('list ' + focused.id + ' has the focus and does not show it');
    for (let a = 0; a < boxes.length; a++)
      for (let b = a + 1; b < boxes.length; b++) {
        const p = boxes[a], q = boxes[b];
        if (p.left < q.right - px && q.left < p.right - px && p.top < q.bottom - px && q.top < p.bottom - px)
          out.push(p.name + ' overlaps ' + q.name);
      }
    for (const f of frames)
      for (const q of boxes) {
        const meets = f.left < q.right - px && q.left < f.right - px && f.top < q.bottom - px && q.top < f.bottom - px;
        const inside = f.left <= q.left + px && q.right <= f.right + px && f.top <= q.top + px && q.bottom <= f.bottom + px;
        if (meets && !inside) out.push('a frame\'s edge crosses ' + q.name);
      }
    return out;
  });
  if (faults.length) {
    const now = await page.evaluate(() => document.querySelector('#dialog').dataset.number);
    throw new Error('screen ' + now + ': ' + faults.join('; '));
  }
}

// The host's own question is drawn like the screens: in their font, inside the
// window, its text and buttons whole, and it opens on No.
async function expectQuestionLaidOut(page) {
  const faults = await page.evaluate(() => {
    const out = [];
    const box = document.querySelector('#confirm .confirm-box').getBoundingClientRect();
    if (box.left < 0 || box.top < 0 || box.right > innerWidth || box.bottom > innerHeight) out.push('it reaches out of the window');
    const screenFont = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--font'));
    const font = parseFloat(getComputedStyle(document.querySelector('#confirm-text')).fontSize);
    if (font < Math.max(13, screenFont) - 0.5) out.push('its text is ' + font + ' px, the screens\' ' + screenFont + ' px');
    for (const e of document.querySelectorAll('#confirm-text, #confirm .btn'))
      if (e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1) out.push('#' + e.id + ' cuts its text off');
    if (document.activeElement.id !== 'confirm-no') out.push('the focus is on #' + document.activeElement.id + ', not No');
    return out;
  });
  if (faults.length) throw new Error('the question: ' + faults.join('; '));
}

// The control of the screen whose caption (without &) is this, or with this id.
async function control(page, which) {
  const handle = await page.evaluateHandle((w) => {
    const all = [...document.querySelectorAll('#dialog .c[data-id]')];
    if (typeof w === 'number') return all.find((e) => e.dataset.id === String(w)) || null;
    const want = w.toLowerCase();
    return all.find((e) => ['button', 'radio', 'check'].some((k) => e.classList.contains(k)) &&
                           e.textContent.replace(/&/g, '').trim().toLowerCase() === want) || null;
  }, which);
  const el = handle.asElement();
  if (!el) throw new Error('no control ' + which + ' on screen ' + await page.evaluate(() => document.querySelector('#dialog').dataset.number));
  return el;
}

async function click(page, which) {
  await (await control(page, which)).click();
  await settle(page);
}

async function clickRow(page, listId, row) {
  const list = await control(page, listId);
  const r = await list.$(`.row[data-row="${row}"]`);
  if (!r) throw new Error('list ' + listId + ' shows no row ' + row);
  await r.click();
  await settle(page);
}

// Clicks into an edit, selects all of it (Ctrl+A) and types the text.
async function typeInto(page, editId, text) {
  await click(page, editId);
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.up('Control');
  await page.keyboard.type(text);
  await settle(page);
}

async function view(page) {
  return page.evaluate(() => fetch('/api/view', { credentials: 'same-origin' }).then((r) => r.json()).then((e) => e.view));
}
async function controlValue(page, id) {
  const v = await view(page);
  const c = v.screen.controls.find((x) => x.id === id);
  return c.kind === 'list' ? c.rows : c.text;
}
const statusText = (page) => page.evaluate(() => document.querySelector('#status').textContent);

async function shot(page, name) {
  await settle(page);
  await page.screenshot({ path: path.join(SHOTS, name + '.png') });
}

function expect(cond, what) { if (!cond) throw new Error(what); }
function expectEq(actual, wanted, what) {
  if (actual !== wanted) throw new Error(what + ': got ' + JSON.stringify(actual) + ', wanted ' + JSON.stringify(wanted));
}

// The page is intact: only the page's own elements, nothing run, no error.
async function expectIntact(page, where) {
  const r = await page.evaluate(() => ({
    pwned: window.__pwned,
    tags: [...new Set([...document.querySelectorAll('#dialog *, #history *, #status *')].map((e) => e.tagName))],
    scripts: document.scripts.length,
    wide: document.documentElement.scrollWidth > window.innerWidth + 1,
    statusCut: ((s) => s.scrollWidth > s.clientWidth + 1 || s.scrollHeight > s.clientHeight + 1)(document.querySelector('#status')),
    // No font here draws the control pictures: none may reach the page's text.
    pictures: (document.body.innerText.match(/[\u2400-\u2421]/g) || []).length,
  }));
  expect(r.pwned === undefined, where + ': a hostile text ran');
  expect(r.tags.every((t) => ['DIV', 'SPAN', 'U', 'P', 'BUTTON'].includes(t)), where + ': unexpected elements ' + r.tags.join(','));
  expectEq(r.scripts, 1, where + ': scripts on the page');
  expect(!r.wide, where + ': the page grew wider than the window');
  expect(!r.statusCut, where + ': the status line cuts its message off');
  expectEq(r.pictures, 0, where + ': control pictures drawn as such');
  expect(page.errors.length === 0, where + ': page errors: ' + page.errors.join('; '));
}

// ---------------------------------------------------------------- the cases
const cases = [];
const test = (name, fn) => cases.push({ name, fn });

let server;
let user;  // the demo user the tour works on: the first under D
const userOf = () => sqlValue("SELECT id FROM \"user\" WHERE last LIKE 'D%' ORDER BY id LIMIT 1");

async function toUserListing(page, letter) {
  await screen(page, 1);
  await click(page, 'Users');
  await click(page, 'Execute');
  await screen(page, 2);
  await clickRow(page, 101, letter.charCodeAt(0) - 65);
  await click(page, 'Search');
  await screen(page, 3);
}

test('the pages carry the security headers', async () => {
  const res = await fetch(server.url);
  const csp = res.headers.get('content-security-policy') || '';
  expect(/script-src 'self'/.test(csp) && !/unsafe-inline/.test(csp), 'CSP: ' + csp);
  expect(/frame-ancestors 'none'/.test(csp), 'CSP without frame-ancestors');
  expectEq(res.headers.get('x-content-type-options'), 'nosniff', 'X-Content-Type-Options');
  expectEq(res.headers.get('x-frame-options'), 'DENY', 'X-Frame-Options');
});

test('on loopback only loopback names are answered (no DNS rebinding)', async () => {
  const http = require('http');
  const status = (host) => new Promise((resolve, reject) => {
    const u = new URL(server.url);
    http.get({ host: u.hostname, port: u.port, path: '/', headers: { Host: host } }, (res) => { res.resume(); resolve(res.statusCode); })
      .on('error', reject);
  });
  const port = new URL(server.url).port;
  expectEq(await status('evil.example:' + port), 421, 'a page of another name');
  expectEq(await status('localhost:' + port), 200, 'localhost');
  expectEq(await status('127.0.0.1:' + port), 200, '127.0.0.1');
});

test('sign in, every screen, saves, a credit deleted, a mail read, history and undo', async () => {
  const b = await browser();
  const page = await newPage(b, server.url);
  await page.waitForSelector('#login-name', { visible: true });
  await shot(page, 'sign-in');
  await signedIn(page, 'anne', 'anne-password');
  await shot(page, 'main-menu');
  user = userOf();

  // Keys go through the dialog model: Down checks the next radio button of the group.
  await page.keyboard.press('ArrowDown');
  await settle(page);
  expect((await view(page)).screen.controls.find((c) => c.id === 135).checked, 'Down did not check Credit');
  await page.keyboard.press('ArrowUp');
  await toUserListing(page, 'D');
  await shot(page, 'user-search-list');
  const rows = await controlValue(page, 101);
  expect(rows.length > 0 && rows[0].startsWith('D'), 'the listing under D: ' + rows.join('|'));

  await click(page, 'Security');
  await screen(page, 4);
  await shot(page, 'security-flags');
  await page.keyboard.press('Tab');  // onto the list of flags, no row selected
  await settle(page);
  await expectLaidOut(page);
  await shot(page, 'security-flags-list-focused');
  await click(page, 'Limits');
  await screen(page, 5);
  await shot(page, 'limits');
  // In a small window too (the screen drawn smaller), nothing overlaps and no text is cut off.
  await page.setViewport({ width: 640, height: 480 });
  await page.waitForFunction(() => document.querySelector('#dialog .client').getBoundingClientRect().width < 700);
  await expectLaidOut(page);
  await shot(page, 'limits-small-window');
  await page.setViewport({ width: 1000, height: 760 });
  await page.waitForFunction(() => document.querySelector('#dialog .client').getBoundingClientRect().width > 700);
  const dayTimeBefore = sqlValue(`SELECT DayTime FROM "user" WHERE id = ${user}`);
  await typeInto(page, 203, '77');
  await typeInto(page, 201, '33');
  await click(page, 'UPDATE');
  await screen(page, 6);
  await shot(page, 'limits-saved');
  expectEq(sqlValue(`SELECT DayTime || ',' || CallTime FROM "user" WHERE id = ${user}`), '77,33', 'limits in the database');
  expectEq(sqlValue(`SELECT sysop FROM journal WHERE field = 'DayTime' ORDER BY id DESC LIMIT 1`), 'anne', 'journalled by');

  // Alt+U: the accelerator of User Info, through the dialog model.
  await page.keyboard.down('Alt');
  await page.keyboard.press('u');
  await page.keyboard.up('Alt');
  await screen(page, 7);
  await shot(page, 'user-info');
  await typeInto(page, 159, 'Lisbon');
  await page.keyboard.press('Enter');  // the default button: UPDATE
  await screen(page, 8);
  await shot(page, 'user-info-saved');
  expectEq(sqlValue(`SELECT City FROM "user" WHERE id = ${user}`), 'Lisbon', 'City in the database');

  // Credits of the user: the list, an entry, the delete confirmation.
  await click(page, 'Credits');
  await screen(page, 9);
  await shot(page, 'credit-list');
  const credits = Number(sqlValue(`SELECT count(*) FROM credit WHERE UserID = ${user}`));
  expect(credits > 0, 'the user has no credits');
  await clickRow(page, 114, 0);
  await click(page, 'EDIT');
  await screen(page, 10);
  await shot(page, 'credit-edit');
  await click(page, 'DELETE');
  await screen(page, 11);
  await shot(page, 'credit-delete');
  await page.keyboard.press('Enter');  // the focus opens on No
  await settle(page);
  expectEq(Number(sqlValue(`SELECT count(*) FROM credit WHERE UserID = ${user}`)), credits, 'Enter on the confirmation deleted');
  await screen(page, 9);
  await clickRow(page, 114, 0);
  await click(page, 'DELETE');
  await screen(page, 11);
  await click(page, 6);  // Yes
  await screen(page, 9);
  expectEq(Number(sqlValue(`SELECT count(*) FROM credit WHERE UserID = ${user}`)), credits - 1, 'credits after Yes');

  // Mail: the list, one read.
  await click(page, 'Users Mail');
  await screen(page, 19);
  await shot(page, 'mail-list');
  await clickRow(page, 104, 0);
  await click(page, 'Read Mail');
  await screen(page, 21);
  await shot(page, 'mail-reader');
  const body = sqlValue(`SELECT body FROM mail WHERE userid = ${user} ORDER BY ID LIMIT 1`);
  // Rows wrap where the reader breaks them: compare without blanks.
  const start = body.replace(/\s+/g, '').slice(0, 60);
  const reader = (await controlValue(page, 109)).join('').replace(/\s+/g, '');
  expect(reader.includes(start), 'the reader does not show "' + start + '": ' + reader.slice(0, 80));

  // Call log of the user, every date.
  await click(page, 'Users Log');
  await screen(page, 14);
  await shot(page, 'call-log-filter');
  await click(page, 'Execute');
  await settle(page);
  const now = await page.evaluate(() => document.querySelector('#dialog').dataset.number);
  if (now === '15') await shot(page, 'call-log-list');
  await click(page, 'Main');
  await screen(page, 1);

  // Credits of everyone by range, the call log of today, then preferences.
  await click(page, 'Credit');
  await click(page, 'Execute');
  await screen(page, 13);
  await shot(page, 'credit-range');
  await click(page, 'Main Menu');
  await screen(page, 1);
  await click(page, 'Call Log');
  await click(page, 'Execute');
  await screen(page, 14);
  await click(page, 'Main Menu');
  await screen(page, 1);
  await page.keyboard.press('F2');
  await screen(page, 18);
  await shot(page, 'preferences');
  await click(page, 'Main Menu');
  await screen(page, 1);

  // History with undo: the deleted credit comes back.
  await page.keyboard.press('F3');
  await page.waitForSelector('#history', { visible: true });
  await shot(page, 'history');
  const top = await page.evaluate(() => document.querySelector('#history-list .row').textContent);
  expect(top.includes('delete Credit') && top.includes('sysop anne'), 'the newest entry: ' + top);
  await page.click('#history-undo');
  await page.waitForSelector('#confirm', { visible: true });
  await expectQuestionLaidOut(page);
  await shot(page, 'history-undo-question');
  await page.keyboard.press('Enter');  // No has the focus: nothing undone
  await settle(page);
  expectEq(Number(sqlValue(`SELECT count(*) FROM credit WHERE UserID = ${user}`)), credits - 1, 'Enter undid');
  await page.click('#history-undo');
  await page.waitForSelector('#confirm', { visible: true });
  await expectQuestionLaidOut(page);
  await page.click('#confirm-yes');
  await settle(page);
  await page.waitForFunction(() => document.querySelector('#history-message').textContent !== '');
  expectEq(Number(sqlValue(`SELECT count(*) FROM credit WHERE UserID = ${user}`)), credits, 'the credit after the undo');
  expectEq(sqlValue(`SELECT sysop || ' ' || (undoes > 0) FROM journal ORDER BY id DESC LIMIT 1`), 'anne 1', 'the undo journalled');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#history', { hidden: true });

  // Exit leaves a fresh main menu, not an empty page.
  await click(page, 'EXIT');
  await screen(page, 1);
  await expectIntact(page, 'after the tour');
  await b.close();
});

test('a burst of keys, a paste and the wheel go through the dialog model in order', async () => {
  const b = await browser();
  const page = await newPage(b, server.url);
  await signedIn(page, 'anne', 'anne-password');
  await click(page, 'Users');
  await click(page, 'Execute');
  await screen(page, 2);
  const paste = (text) => page.evaluate((t) => {
    const dt = new DataTransfer();
    dt.setData('text/plain', t);
    document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
  }, text);
  await paste('Dub');  // the focus is on the letter list: refused, nothing pressed
  await settle(page);
  expect(/paste goes into an edit/.test(await statusText(page)), 'a paste on the list: ' + await statusText(page));
  await screen(page, 2);
  await click(page, 12);
  await paste('Dub');
  await settle(page);
  expectEq((await controlValue(page, 12)).toLowerCase(), 'dub', 'the pasted prefix');
  await page.keyboard.press('Enter');
  await screen(page, 3);
  await click(page, 'Limits');
  await screen(page, 5);
  // One burst: digits, Tab, digits; Tab selects the next edit's text, so the second run replaces it.
  await click(page, 201);
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.up('Control');
  await page.keyboard.type('12');
  await page.keyboard.press('Tab');
  await page.keyboard.type('34');
  await settle(page);
  expectEq(await controlValue(page, 201), '12', 'the first edit of the burst');
  expectEq(await controlValue(page, 200), '34', 'the edit after Tab');
  // Tab selects the next edit's text; once the focus moves on, that edit shows no selection.
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await settle(page);
  expectEq(await page.$$eval('#dialog .c.edit:not(.focused) .sel', (s) => s.length), 0, 'selections drawn in edits without the focus');
  // Signing out with that typing unsaved asks first, on No.
  await page.click('#logout');
  await page.waitForSelector('#confirm', { visible: true });
  await expectQuestionLaidOut(page);
  await page.keyboard.press('Enter');
  await page.waitForSelector('#confirm', { hidden: true });
  await screen(page, 5);
  await click(page, 'MAIN');
  await screen(page, 1);
  // The wheel scrolls a long list without moving its selection.
  await click(page, 'Credit');
  await click(page, 'Execute');
  await screen(page, 13);
  await click(page, 'Execute');
  await screen(page, 9);
  const before = (await view(page)).screen.controls.find((c) => c.id === 114);
  expect(before.rows.length > 20, 'the credit list has only ' + before.rows.length + ' rows');
  const list = await control(page, 114);
  const box = await list.boundingBox();
  await page.mouse.move(box.x + box.width / 3, box.y + box.height / 2);
  await page.mouse.wheel({ deltaY: 120 });
  await settle(page);
  const after = (await view(page)).screen.controls.find((c) => c.id === 114);
  expect(after.top > before.top, 'the wheel did not scroll: top ' + before.top + ' -> ' + after.top);
  expectEq(after.selection, before.selection, 'the wheel moved the selection');
  // At the end of the list every row the box holds shows one, the last one last.
  await page.keyboard.press('End');
  await settle(page);
  const end = (await view(page)).screen.controls.find((c) => c.id === 114);
  const shown = await list.$$eval('.row', (rows) => rows.map((r) => Number(r.dataset.row)));
  expectEq(shown.length, Math.floor(end.h / 8), 'rows drawn in the list at its end');
  expectEq(shown[shown.length - 1], end.rows.length - 1, 'the last row drawn');
  await shot(page, 'credit-list-all-users');
  await b.close();
});

// A page whose requests to these paths wait until let go: what the sysop does
// meanwhile comes before the screen those answers bring.
async function pageHolding(b, paths) {
  const page = await blankPage(b);
  const held = [];
  await page.setRequestInterception(true);
  page.on('request', (r) => {
    const at = new URL(r.url()).pathname;
    if (page.cutOff === at) { page.cutOff = null; r.abort(); }  // once, as a lost connection
    else if (page.paths.includes(at)) held.push(r);
    else r.continue();
  });
  page.waitHeld = () => new Promise((resolve) => { const t = setInterval(() => { if (held.length) { clearInterval(t); resolve(); } }, 20); });
  page.paths = paths;
  page.hold = (more) => { page.paths = more; };
  page.release = () => { page.paths = []; held.splice(0).forEach((r) => r.continue()); };
  return page;
}

test('keys typed before what they are for is up: used in order after a sign-in and in the history, not used on a session open already', async () => {
  const b = await browser();
  const page = await pageHolding(b, ['/api/login']);
  await page.goto(server.url);
  // A sign-in that never reached the server says so, and typing goes into the form again.
  page.cutOff = '/api/login';
  await signIn(page, 'anne', 'anne-password');
  await page.waitForFunction(() => /cannot be reached/.test(document.querySelector('#login-error').textContent));
  await page.type('#login-password', 'anne-password');
  expectEq(await page.$eval('#login-password', (e) => e.value), 'anne-password', 'typed into the form after a lost sign-in');
  await signIn(page, 'anne', 'anne-password');
  await page.waitHeld();
  // Down, Down, Up checks Credit on the main menu; Alt+E executes it: none may be lost or swapped.
  for (const k of ['ArrowDown', 'ArrowDown', 'ArrowUp']) await page.keyboard.press(k);
  await page.keyboard.down('Alt');
  await page.keyboard.press('e');
  await page.keyboard.up('Alt');
  expectEq(await page.$eval('#login-password', (e) => e.value), 'anne-password', 'the keys went into the sign-in form');
  page.release();
  await screen(page, 13);  // Credits Range

  // The same session opened in another tab: its screen is not known until it comes, and
  // Esc there would leave it. The key is not used, and the page says so.
  const again = await pageHolding(b, ['/api/session']);
  await again.goto(server.url);
  await again.waitHeld();
  await again.keyboard.press('Escape');
  again.release();
  await screen(again, 13);
  await settle(again);
  await again.waitForFunction(() => /not used/.test(document.querySelector('#status').textContent));
  expect(/^1 key\(s\) typed before this screen was shown were not used/.test(await statusText(again)),
         'the status line says ' + await statusText(again));
  await screen(page, 13);
  await expectIntact(again, 'after keys held');
  await again.close();
  await page.bringToFront();

  // F3 and at once Alt+U: the history's undo question, not the limits screen's UPDATE.
  await click(page, 'Main Menu');
  await toUserListing(page, 'D');
  await click(page, 'Limits');
  await screen(page, 5);
  await typeInto(page, 209, '4242');
  await click(page, 'UPDATE');  // a change for the history to offer
  await screen(page, 6);
  await click(page, 'Limits');
  await screen(page, 5);
  await typeInto(page, 209, '4343');
  const journal = sqlValue('SELECT count(*) FROM journal');
  page.hold(['/api/history']);
  await page.keyboard.press('F3');
  await page.waitHeld();
  await page.keyboard.down('Alt');
  await page.keyboard.press('u');
  await page.keyboard.up('Alt');
  page.release();
  await page.waitForSelector('#confirm', { visible: true });
  expectEq(await page.$eval('#confirm-title', (e) => e.textContent), 'Undo', 'the question after F3 and Alt+U');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#history', { hidden: true });
  await screen(page, 5);
  expectEq(sqlValue('SELECT count(*) FROM journal'), journal, 'changes journalled');
  expectEq(await controlValue(page, 209), '4343', 'the typing on the limits screen');
  await b.close();
});

// Keys and pastes as sysops' keyboards and the clipboard send them: a real
// Ctrl+V, the Mac's Command+V, AltGr (Ctrl+Alt on Windows) and Option+letter.
test('real pastes and keyboards: text goes into the edit, nothing pressed by a paste', async () => {
  const b = await browser();
  const page = await newPage(b, server.url);
  const origin = new URL(server.url).origin;
  await b.defaultBrowserContext().overridePermissions(origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await signedIn(page, 'anne', 'anne-password');
  await click(page, 'Users');
  await click(page, 'Execute');
  await screen(page, 2);
  const chord = async (mods, key) => {
    for (const m of mods) await page.keyboard.down(m);
    await page.keyboard.press(key);
    for (const m of mods.slice().reverse()) await page.keyboard.up(m);
    await settle(page);
  };
  // The browser's own paste of what the clipboard holds.
  const clipboardPaste = async (text) => {
    await page.evaluate((t) => navigator.clipboard.writeText(t), text);
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyV', { commands: ['paste'] });
    await page.keyboard.up('Control');
    await settle(page);
  };
  const cdp = await page.target().createCDPSession();
  const option = async (key, code, windowsVirtualKeyCode) => {
    for (const type of ['rawKeyDown', 'keyUp'])
      await cdp.send('Input.dispatchKeyEvent', { type, modifiers: 1, key, code, windowsVirtualKeyCode });
    await settle(page);
  };
  const steps = [
    // [what, do, the Starting With edit after, the screen after, the status line]
    ['a paste of two lines', () => clipboardPaste('dub\nmore'), 'DUB', 2, /1 more line\(s\) of the paste left out/],
    ['Command+V types no v', () => chord(['Meta'], 'v'), 'DUB', 2, null],
    ['AltGr+Q on Windows types @', async () => { await chord(['Control'], 'a'); await chord(['Control', 'Alt'], '@'); }, '@', 2, null],
    ['a paste beyond Latin-1', async () => { await chord(['Control'], 'a'); await clipboardPaste('x\u20acy'); }, 'XY', 2,
     /1 character\(s\) outside the BBS's 8-bit/],
    ['a paste too long to send', () => clipboardPaste('\u00e9'.repeat(200000)), 'XY', 2, /200000 characters long, more than any field takes/],
    ['a paste on a radio button presses nothing', async () => { await chord([], 'Tab'); await clipboardPaste('me\r\n'); }, 'XY', 2,
     /paste goes into an edit/],
    ['Option+M on a Mac is Alt+M: Main Menu', () => option('\u00b5', 'KeyM', 77), null, 1, null],
    ['Option+E on a Mac, a dead key, is Alt+E: Execute', () => option('Dead', 'KeyE', 69), null, 2, null],
  ];
  await click(page, 12);
  for (const [what, act, text, number, status] of steps) {
    await act();
    await screen(page, number);
    if (text !== null) expectEq(await controlValue(page, 12), text, what);
    if (status) expect(status.test(await statusText(page)), what + ': the status line says ' + await statusText(page));
  }
  await expectIntact(page, 'after the pastes');
  await b.close();
});

// A list that always shows its vertical scroll bar shows it with its rows in view too,
// with no thumb; one that shows it as needed shows none then; a long list has both.
test('scroll bars as the console draws them', async () => {
  const b = await browser();
  const page = await newPage(b, server.url);
  await signedIn(page, 'anne', 'anne-password');
  const bar = (id) => page.$eval(`#dialog .c[data-id="${id}"]`, (el) => {
    const v = el.querySelector('.vbar');
    return v ? (v.querySelector('.thumb').hidden ? 'no thumb' : 'thumb') : 'none';
  });
  await toUserListing(page, 'Q');  // fewer users than the listing has rows
  const users = (await controlValue(page, 101)).length;
  expect(users > 0 && users < 15, 'users under Q: ' + users);
  expectEq(await bar(101), 'no thumb', 'the user listing with every row in view');
  await clickRow(page, 101, 0);
  await click(page, 'Security');
  await screen(page, 4);
  expect((await controlValue(page, 106)).length < 5, 'the flags list fills its rows');
  expectEq(await bar(106), 'none', 'the flags list with every row in view');
  await click(page, 'MAIN');
  await click(page, 'Credit');
  await click(page, 'Execute');
  await screen(page, 13);
  await click(page, 'Execute');
  await screen(page, 9);
  expectEq(await bar(114), 'thumb', 'the credit list of every user');
  await b.close();
});

// Away from the focus, and while all of it is selected, an edit shows the start of its text.
test('an edit shows the start of its text unless the caret needs more', async () => {
  const b = await browser();
  const page = await newPage(b, server.url);
  await signedIn(page, 'anne', 'anne-password');
  sql(`UPDATE "user" SET Title = 'Dr. (ret)' WHERE last = 'Ywolfeschlegelstein'`);
  await toUserListing(page, 'Y');
  const row = (await controlValue(page, 101)).findIndex((r) => r.startsWith('Ywolfeschlegelstein'));
  await clickRow(page, 101, row);
  await click(page, 'User Info');
  await screen(page, 7);
  const shownFrom = async (id) => {
    const v = (await view(page)).screen;
    const c = v.controls.find((x) => x.id === id);
    const left = await page.$eval(`#dialog .c[data-id="${id}"] .line`, (l) => parseFloat(l.style.left));
    return { scroll: c.scroll, left, focused: v.focus === c.i };
  };
  // The Title, nine characters in nine cells, has the focus with all of it selected.
  expectEq(JSON.stringify(await shownFrom(153)), JSON.stringify({ scroll: 0, left: 0, focused: true }), 'the Title as the screen opens');
  await shot(page, 'edit-start-title-focused');
  await page.keyboard.press('End');
  await settle(page);
  expectEq((await shownFrom(153)).scroll, 1, 'the Title with the caret after its end');
  await click(page, 155);  // the Company: the caret where clicked, then at its end
  await page.keyboard.press('End');
  await settle(page);
  const company = await shownFrom(155);
  expect(company.scroll > 0 && company.left < 0, 'the Company with the caret at its end: ' + JSON.stringify(company));
  expectEq(JSON.stringify(await shownFrom(153)), JSON.stringify({ scroll: 0, left: 0, focused: false }), 'the Title once the focus left');
  await page.keyboard.press('Tab');
  await settle(page);
  expectEq(JSON.stringify(await shownFrom(155)), JSON.stringify({ scroll: 0, left: 0, focused: false }), 'the Company once the focus left');
  await shot(page, 'edit-start-after-focus');
  // A multi-line edit likewise shows its first lines once the focus has left it.
  sql(`UPDATE credit SET Address = 'Line 1' || char(13, 10) || 'Line 2' || char(13, 10) || 'Line 3' || char(13, 10) ||
       'Line 4' || char(13, 10) || 'Line 5' WHERE UserID = (SELECT id FROM "user" WHERE last = 'Yold')`);
  await click(page, 'Main');
  await toUserListing(page, 'Y');
  await clickRow(page, 101, (await controlValue(page, 101)).findIndex((r) => r.startsWith('Yold')));
  await click(page, 'Credits');
  await screen(page, 9);
  await clickRow(page, 114, 0);
  await click(page, 'EDIT');
  await screen(page, 10);
  const firstLine = () => page.$eval('#dialog .c[data-id="109"] .line', (l) => l.textContent);
  await click(page, 109);
  await page.keyboard.down('Control');
  await page.keyboard.press('End');
  await page.keyboard.up('Control');
  await settle(page);
  expect((await firstLine()) !== 'Line 1', 'the address with the caret on its last line shows its first');
  await page.keyboard.press('Tab');
  await settle(page);
  expectEq(await firstLine(), 'Line 1', 'the address once the focus left');
  // PageDown moves the caret by the lines the edit shows.
  await click(page, 109);
  await page.keyboard.down('Control');
  await page.keyboard.press('Home');
  await page.keyboard.up('Control');
  await page.keyboard.press('PageDown');
  await settle(page);
  const address = (await view(page)).screen.controls.find((c) => c.id === 109);
  expectEq(address.lines.findIndex(([start, length]) => address.caret >= start && address.caret <= start + length),
           Math.floor(address.h / 8), 'the caret\'s line after PageDown');
  await expectIntact(page, 'edits shown from their start');
  await b.close();
});

test('two sysops at once: both changes kept, a field both changed refused for the later save', async () => {
  const b1 = await browser();
  const b2 = await browser();
  const anne = await newPage(b1, server.url);
  const bob = await newPage(b2, server.url);
  await signedIn(anne, 'anne', 'anne-password');
  await signedIn(bob, 'bob', 'bob-password');
  const id = userOf();
  for (const p of [anne, bob]) {
    await toUserListing(p, 'D');
    await click(p, 'Limits');
    await screen(p, 5);
  }
  await typeInto(anne, 209, '111');   // WeekTime: anne only
  await typeInto(bob, 207, '222');    // MonthTime: bob only
  await typeInto(anne, 205, '5');     // both change the same field
  await typeInto(bob, 205, '6');
  await click(anne, 'UPDATE');
  await screen(anne, 6);
  await click(bob, 'UPDATE');
  await settle(bob);
  const said = await statusText(bob);
  const row = sqlValue(`SELECT WeekTime || ',' || MonthTime FROM "user" WHERE id = ${id}`);
  expectEq(row, '111,222', 'both changes kept');
  const named = /(\w+): changed by another session/.exec(said);
  expect(named, 'bob was not told by name: ' + said);
  const refusedName = named[1];
  expectEq(sqlValue(`SELECT ${refusedName} FROM "user" WHERE id = ${id}`), '5', 'the field both changed keeps the first save');
  expectEq(sqlValue(`SELECT sysop FROM journal WHERE field = 'WeekTime' ORDER BY id DESC LIMIT 1`), 'anne', 'WeekTime by');
  expectEq(sqlValue(`SELECT sysop FROM journal WHERE field = 'MonthTime' ORDER BY id DESC LIMIT 1`), 'bob', 'MonthTime by');
  expectEq(sqlValue(`SELECT count(*) FROM journal WHERE field = '${refusedName}' AND sysop = 'bob'`), '0', 'the refused save journalled');
  // The confirmation says the limits were updated: the heading over the notes says not all were.
  await screen(bob, 6);
  const notes = await bob.evaluate(() => ({ heading: document.querySelector('#notes-heading').textContent,
                                            lines: [...document.querySelectorAll('#notes-list li')].map((li) => li.textContent) }));
  expectEq(notes.heading, 'Saved only in part:', 'the heading over bob\'s notes');
  expect(notes.lines.some((l) => l.startsWith(refusedName + ': changed by another session')), 'bob\'s notes: ' + notes.lines.join(' | '));
  await shot(bob, 'two-sysops-refused');
  // In a small window the refusals and the screen below them still fit.
  const large = await bob.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--ux'));
  await bob.setViewport({ width: 640, height: 480 });
  await bob.waitForFunction((was) => getComputedStyle(document.documentElement).getPropertyValue('--ux') !== was, {}, large);
  await expectLaidOut(bob);
  await shot(bob, 'two-sysops-refused-small-window');
  await b1.close();
  await b2.close();
});

test('a user deleted under the listing: the host says so and shows the list again', async () => {
  const b = await browser();
  const page = await newPage(b, server.url);
  await signedIn(page, 'anne', 'anne-password');
  const letter = sqlValue(`SELECT substr(last, 1, 1) FROM "user" WHERE substr(last, 1, 1) BETWEEN 'E' AND 'P'
                           GROUP BY 1 ORDER BY count(*) DESC LIMIT 1`);
  await toUserListing(page, letter);
  // Another program deletes the user on the first row.
  const first = (await controlValue(page, 101))[0];
  const [last, given] = first.split(', ');
  sql(`DELETE FROM "user" WHERE last = ${sqlText(last)} AND first = ${sqlText((given || '').split(' ')[0])}`);
  await click(page, 'Limits');
  await settle(page);
  const said = await statusText(page);
  expect(/deleted since the list was shown/.test(said), 'the sysop was not told: ' + said);
  const now = await page.evaluate(() => document.querySelector('#dialog').dataset.number);
  expect(now !== '5', 'the limits screen opened over a deleted user');
  await shot(page, 'user-deleted-meanwhile');
  await expectIntact(page, 'after a vanished user');
  await b.close();
});

test('refused: without a session, with a missing or stale CSRF token, after sign-out', async () => {
  const b = await browser();
  const page = await newPage(b, server.url);
  const before = sqlValue('SELECT count(*) FROM journal');
  const none = await page.evaluate(async () => {
    const act = await fetch('/api/act', { method: 'POST', body: new URLSearchParams({ op: 'keys', keys: 'key Enter 0 0 0' }) });
    const v = await fetch('/api/view');
    return [act.status, v.status];
  });
  expectEq(none.join(','), '401,401', 'without a session');
  await signedIn(page, 'anne', 'anne-password');
  const oldToken = await page.evaluate(() => fetch('/api/session').then((r) => r.json()).then((s) => s.csrf));
  const statuses = await page.evaluate(async (stale) => {
    const send = (headers) => fetch('/api/act', { method: 'POST', headers, body: new URLSearchParams({ op: 'preferences' }) }).then((r) => r.status);
    return [await send({}), await send({ 'X-CSRF-Token': stale.slice(0, 63) + (stale[63] === '0' ? '1' : '0') }),
            await send({ 'X-CSRF-Token': '' })];
  }, oldToken);
  expectEq(statuses.join(','), '403,403,403', 'missing, wrong and empty tokens');
  // A login from another site's form carries no login header.
  const forged = await page.evaluate(() => fetch('/api/login', { method: 'POST', body: new URLSearchParams({ name: 'anne', password: 'anne-password' }) }).then((r) => r.status));
  expectEq(forged, 403, 'a login without the login header');
  const cookie = (await page.cookies()).find((c) => c.name === 'velloran');
  expect(cookie && cookie.httpOnly && cookie.sameSite === 'Strict', 'cookie flags: ' + JSON.stringify(cookie));

  await page.click('#logout');
  await page.waitForSelector('#login', { visible: true });
  const after = await page.evaluate(async (token) => {
    const r = await fetch('/api/act', { method: 'POST', headers: { 'X-CSRF-Token': token }, body: new URLSearchParams({ op: 'preferences' }) });
    return r.status;
  }, oldToken);
  expectEq(after, 401, 'after sign-out');
  // A new session's token differs; the old one is stale for it.
  await signedIn(page, 'anne', 'anne-password');
  const stale = await page.evaluate((token) => fetch('/api/act', { method: 'POST', headers: { 'X-CSRF-Token': token }, body: new URLSearchParams({ op: 'preferences' }) }).then((r) => r.status), oldToken);
  expectEq(stale, 403, 'the last session\'s token');
  expectEq(sqlValue('SELECT count(*) FROM journal'), before, 'a refused request changed the database');
  await b.close();
});

test('a sysop whose account is removed is signed out', async () => {
  const b = await browser();
  const page = await newPage(b, server.url);
  await signedIn(page, 'carl', 'carl-password');
  expect(bbshost(['--db', DB, 'sysop', 'list']).includes('carl'), 'carl is not listed');
  bbshost(['--db', DB, 'sysop', 'remove', 'carl']);
  await page.waitForSelector('#login', { visible: true });
  await signIn(page, 'carl', 'carl-password');
  await page.waitForFunction(() => document.querySelector('#login-error').textContent !== '');
  expect(/Wrong name or password/.test(await page.$eval('#login-error', (e) => e.textContent)), 'carl signed in again');
  await signedIn(page, 'anne', 'anne-password');  // a good sign-in clears this address's failure
  await b.close();
});

test('sign-in throttled after repeated failures, per account', async () => {
  // A server of its own: its throttle starts empty and its waits hold up no other case.
  const own = await startServer();
  try {
    const b = await browser();
    const page = await newPage(b, own.url);
    for (let k = 0; k < 3; k++) {
      await signIn(page, 'bob', 'wrong-password');
      await page.waitForFunction(() => document.querySelector('#login-error').textContent !== '');
      const said = await page.$eval('#login-error', (e) => e.textContent);
      await page.evaluate(() => { document.querySelector('#login-error').textContent = ''; });
      expect(/Wrong name or password/.test(said), 'failure ' + k + ': ' + said);
    }
    // Each failure after those doubles the wait (1, 2, 4, 8 s); attempts during a wait are
    // refused unread. Wrong passwords are tried until four more failures were read, so
    // the right one at once after them falls well inside the 8 s wait even on a slow machine.
    const answers = await page.evaluate(async () => {
      const login = (password) => fetch('/api/login', { method: 'POST', headers: { 'X-Velloran-Login': '1' },
                                                      body: new URLSearchParams({ name: 'bob', password }) });
      const pause = () => new Promise((resolve) => setTimeout(resolve, 100));
      const statuses = [];
      for (let read = 0; read < 4;) {
        const r = await login('wrong-password');
        statuses.push(r.status);
        if (r.status === 401) read++;
        else if (r.status === 429) await pause();
        else return { unexpected: r.status };
      }
      const right = await login('bob-password');
      const refused = { status: right.status, error: (await right.json()).error, retry: Number(right.headers.get('Retry-After')) };
      // Once the wait is over the right password signs in.
      let after;
      do {
        after = await login('bob-password');
        if (after.status === 429) await pause();
      } while (after.status === 429);
      return { statuses, refused, after: after.status };
    });
    expect(!answers.unexpected, 'a wrong password answered ' + answers.unexpected);
    expect(answers.statuses.includes(429), 'no attempt was refused during a wait: ' + answers.statuses.join(','));
    expectEq(answers.refused.status, 429, 'the right password during the wait');
    expect(/Too many failed sign-ins/.test(answers.refused.error) && answers.refused.retry >= 1,
           'the refusal: ' + JSON.stringify(answers.refused));
    expectEq(answers.after, 200, 'the right password after the wait');
    await b.close();
  } finally {
    await stopServer(own);
  }
});

test('sign-ins sent all at once are held as if sent one after another', async () => {
  const own = await startServer();
  try {
    const guesses = await Promise.all(Array.from({ length: 20 }, (_, k) => request(own.url + 'api/login', {
      method: 'POST', headers: { 'X-Velloran-Login': '1' }, form: { name: 'bob', password: 'guess-' + k } })));
    const statuses = guesses.map((g) => g.status);
    expect(statuses.every((s) => s === 401 || s === 429), 'answers: ' + statuses.join(','));
    // The free failures and the one after them are looked at; the rest wait for the back-off.
    const looked = statuses.filter((s) => s === 401).length;
    expect(looked >= 1 && looked <= 6, 'guesses looked at: ' + looked + ' of ' + statuses.length);
    expect(guesses.filter((g) => g.status === 429).every((g) => Number(g.headers['retry-after']) >= 1), 'a refusal without Retry-After');
  } finally {
    await stopServer(own);
  }
});

test('a sysop whose password is changed is signed out, and signs in with the new one only', async () => {
  bbshost(['--db', DB, 'sysop', 'add', 'dora'], 'dora-password\n');
  const b = await browser();
  const page = await newPage(b, server.url);
  await signedIn(page, 'dora', 'dora-password');
  const said = bbshost(['--db', DB, 'sysop', 'passwd', 'dora'], 'dora-new-password\n');
  expect(/password changed/.test(said), 'passwd said: ' + said);
  await page.waitForSelector('#login', { visible: true });
  await signIn(page, 'dora', 'dora-password');
  await page.waitForFunction(() => document.querySelector('#login-error').textContent !== '');
  expect(/Wrong name or password/.test(await page.$eval('#login-error', (e) => e.textContent)), 'the old password signed in');
  await signedIn(page, 'dora', 'dora-new-password');
  await b.close();
  bbshost(['--db', DB, 'sysop', 'remove', 'dora']);
});

test('behind a TLS proxy (--insecure-http): a sign-in from its https page, a Secure cookie, no other site', async () => {
  const proxied = await startServer(['--insecure-http']);
  try {
    const login = (headers) => request(proxied.url + 'api/login', {
      method: 'POST', headers: Object.assign({ 'X-Velloran-Login': '1' }, headers), form: { name: 'anne', password: 'anne-password' } });
    // As nginx sends it by default: its own name as Host, the page's in X-Forwarded-Host.
    const host = new URL(proxied.url).host;
    const cases = [
      { headers: { Host: 'bbs.example.org', Origin: 'https://bbs.example.org' }, status: 200 },
      { headers: { Host: host, 'X-Forwarded-Host': 'bbs.example.org', Origin: 'https://bbs.example.org' }, status: 200 },
      { headers: { Host: 'bbs.example.org', Origin: 'https://evil.example' }, status: 403 },
      { headers: { Host: host, 'X-Forwarded-Host': 'bbs.example.org', Origin: 'https://evil.example' }, status: 403 },
    ];
    for (const c of cases) {
      const r = await login(c.headers);
      expectEq(r.status, c.status, JSON.stringify(c.headers) + ' ' + r.body);
      if (r.status === 200) {
        const cookie = String(r.headers['set-cookie']);
        expect(/HttpOnly/.test(cookie) && /SameSite=Strict/.test(cookie) && /Secure/.test(cookie), 'the cookie: ' + cookie);
      }
    }
  } finally {
    await stopServer(proxied);
  }
});

test('paths outside the page are not found, and carry the security headers too', async () => {
  for (const p of ['/../../etc/passwd', '/%2e%2e/%2e%2e/etc/passwd', '/app.js/../../../etc/passwd', '/index.html',
                   '/api/../../bbs.db', '/bbs.db'])
    for (const method of ['GET', 'POST']) {
      const r = await request(server.url, { method, rawPath: p });
      expect(r.status === 404 || r.status === 400, method + ' ' + p + ' answered ' + r.status);
      expect(!/root:|SQLite format/.test(r.body), method + ' ' + p + ' gave a file: ' + r.body.slice(0, 80));
      expectEq(r.headers['x-content-type-options'], 'nosniff', method + ' ' + p + ': X-Content-Type-Options');
      expect(/frame-ancestors 'none'/.test(r.headers['content-security-policy'] || ''), method + ' ' + p + ': CSP');
    }
});

test('hostile texts are shown as text in every list and edit', async () => {
  const b = await browser();
  const page = await newPage(b, server.url);
  await signedIn(page, 'anne', 'anne-password');
  await toUserListing(page, 'Q');
  await shot(page, 'hostile-user-listing');
  const listing = await page.$eval('#dialog .c.list', (e) => e.textContent);
  expect(listing.includes('Q<script>window.__pw'), 'the listing lost the markup text: ' + listing.slice(0, 120));
  expect(listing.includes(drawnAs(shownAs('Qctrl\x01\x07\x1b[31mred')).slice(0, 15)), 'control bytes not shown in caret form: ' + listing);
  await expectIntact(page, 'user listing');
  const rows = (await controlValue(page, 101)).length;
  for (let r = 0; r < rows; r++) {
    await clickRow(page, 101, r);
    await click(page, 'User Info');
    await screen(page, 7);
    const company = await controlValue(page, 155);
    const text = await page.$eval('#dialog .c[data-id="155"]', (e) => e.textContent);
    expectEq(text, drawnAs(company), 'the Company edit shows its text');
    expect(HOSTILE.some((t) => shownAs(t).startsWith(company.slice(0, 10))), 'Company: ' + company);
    if (r === 1) await shot(page, 'hostile-user-info');
    await expectIntact(page, 'user info ' + r);
    // Every list and edit of the user's credits and mail: a row picked, a button pressed, the screen it opens.
    const tour = [
      { press: 'Credits', screen: 9, name: 'credit-list' },
      { row: [114, 0], press: 'EDIT', screen: 10, name: 'credit-edit' },
      { press: 'Users Mail', screen: 19, name: 'mail-list' },
      { row: [104, 0], press: 'Read Mail', screen: 21, name: 'mail-reader' },
    ];
    for (const step of tour) {
      if (step.row) await clickRow(page, step.row[0], step.row[1]);
      await click(page, step.press);
      await screen(page, step.screen);
      if (r === 1) await shot(page, 'hostile-' + step.name);
      await expectIntact(page, step.name + ' ' + r);
    }
    await click(page, 'Main');
    await toUserListing(page, 'Q');
  }
  // The BBS name, and a message holding markup.
  sql(`UPDATE settings SET value = ${sqlText(HOSTILE[1])} WHERE name = 'SystemName'`);
  await click(page, 'Main');
  await page.keyboard.press('F2');
  await screen(page, 18);
  await shot(page, 'hostile-preferences');
  await expectIntact(page, 'preferences');
  await page.keyboard.press('F3');
  await page.waitForSelector('#history', { visible: true });
  await expectIntact(page, 'history');
  await page.keyboard.press('Escape');
  await b.close();
});

test('a database another program wrote: every screen of its odd users, in the default and a small window', async () => {
  const b = await browser();
  const page = await newPage(b, server.url);
  await signedIn(page, 'anne', 'anne-password');
  // From the listing along the buttons that every user screen has, into the records they list;
  // the limits and the user information saved with nothing typed, which changes nothing.
  const tour = [
    { press: 'Security', screen: 4 }, { press: 'Limits', screen: 5, saved: 6 }, { press: 'User Info', screen: 7, saved: 8 },
    { press: 'Credits', screen: 9 }, { row: 114, press: 'EDIT', screen: 10 }, { press: 'Users Mail', screen: 19 },
    { row: 104, press: 'Read Mail', screen: 21 }, { press: 'Users Log', screen: 14 }, { press: 'Execute', screen: 15 },
  ];
  for (const size of [{ width: 1000, height: 760 }, { width: 640, height: 480 }]) {
    await page.setViewport(size);
    await toUserListing(page, 'Y');
    const users = (await controlValue(page, 101)).length;
    expectEq(users, Number(sqlValue(`SELECT count(*) FROM "user" WHERE substr(last, 1, 1) = 'Y'`)), 'users under Y');
    for (let r = 0; r < users; r++) {
      await clickRow(page, 101, r);
      for (const step of tour) {
        if (step.row) {
          if (!(await controlValue(page, step.row)).length) continue;
          await clickRow(page, step.row, 0);
        }
        await click(page, step.press);
        await screen(page, step.screen);
        await expectIntact(page, 'user ' + r + ' screen ' + step.screen + ' at ' + size.width);
        if (size.width < 1000) await shot(page, 'odd-' + r + '-' + step.screen + '-small-window');
        if (step.saved) {
          const journal = sqlValue('SELECT count(*) FROM journal');
          await click(page, 'UPDATE');
          await screen(page, step.saved);
          expectEq(sqlValue('SELECT count(*) FROM journal'), journal, 'changes from a save of user ' + r + ' with nothing typed');
        }
        // The credit edit goes back to its list, the reader to the mail list.
        if (step.screen === 10) { await click(page, 'Credit List'); await screen(page, 9); }
        if (step.screen === 21) { await click(page, 'User Mail'); await screen(page, 19); }
      }
      await click(page, 'Main');
      await toUserListing(page, 'Y');
    }
    await click(page, 'Main');
  }
  // The user with no name at all is found by its empty handle.
  await screen(page, 1);
  await click(page, 'Users');
  await click(page, 'Execute');
  await screen(page, 2);
  await click(page, 103);  // by handle, the empty text: every user without one
  await click(page, 'Search');
  await screen(page, 3);
  expect((await controlValue(page, 101)).length > 0, 'no user without a handle listed');
  await click(page, 'User Info');
  await screen(page, 7);
  await expectIntact(page, 'the user with no name');
  await b.close();
});

test('a session idle too long is signed out', async () => {
  const idle = await startServer(['--idle-timeout', '4']);
  try {
    const b = await browser();
    const page = await newPage(b, idle.url);
    // The session may end before a loaded machine has drawn its first screen:
    // the sign-in is read from the server's answer, not from the page.
    const signedInAnswer = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/login');
    await signIn(page, 'anne', 'anne-password');
    const answer = await signedInAnswer;
    expectEq(answer.status(), 200, 'the sign-in');
    const token = (await answer.json()).csrf;
    expect(token, 'the sign-in gave no token');
    await page.waitForFunction(() => !document.querySelector('#login').hidden &&
                                     document.querySelector('#login-error').textContent !== '');
    const said = await page.$eval('#login-error', (e) => e.textContent);
    expect(/ended/.test(said), 'the page did not say the session ended: ' + said);
    const status = await page.evaluate((t) => fetch('/api/act', { method: 'POST', headers: { 'X-CSRF-Token': t }, body: new URLSearchParams({ op: 'preferences' }) }).then((r) => r.status), token);
    expectEq(status, 401, 'after the idle timeout');
    await b.close();
  } finally {
    await stopServer(idle);
  }
});

test('HTTPS with --tls-cert and --tls-key: the cookie is Secure', async () => {
  const cert = path.join(work, 'cert.pem');
  const key = path.join(work, 'key.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert, '-days', '1',
                           '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1'], { stdio: 'ignore' });
  const tls = await startServer(['--tls-cert', cert, '--tls-key', key]);
  try {
    expect(tls.url.startsWith('https://'), 'the URL: ' + tls.url);
    const b = await browser(['--ignore-certificate-errors']);
    const page = await newPage(b, tls.url);
    await signedIn(page, 'anne', 'anne-password');
    const cookie = (await page.cookies()).find((c) => c.name === '__Host-velloran');
    expect(cookie && cookie.secure && cookie.httpOnly && cookie.sameSite === 'Strict', 'cookie: ' + JSON.stringify(cookie));
    await b.close();
  } finally {
    await stopServer(tls);
  }
});

test('plain HTTP on a non-loopback address is refused unless --insecure-http', async () => {
  let failed = null;
  try {
    execFileSync(BBSHOST, ['serve', '--db', DB, '--plugin', PLUGIN, '--listen', '0.0.0.0:0'], { stdio: 'pipe', timeout: LONGEST_WAIT });
  } catch (e) {
    failed = e;
  }
  expect(failed && failed.status === 2 && /refusing plain HTTP/.test(String(failed.stderr)), 'not refused: ' + (failed && failed.stderr));
});

// ---------------------------------------------------------------- run
(async () => {
  let failures = 0;
  if (!CHROMIUM) {
    console.log('not ok - chromium not found on PATH (set CHROMIUM)');
    process.exit(1);
  }
  try {
    makeDatabase();
    makeOddUsers();
    server = await startServer();
  } catch (e) {
    console.log('not ok - setting up: ' + e.message);
    process.exit(1);
  }
  // --only runs the cases whose names hold its text; the closing line counts what ran.
  const chosen = cases.filter((c) => !args.only || c.name.includes(args.only));
  let passed = 0;
  if (!chosen.length) {
    failures++;
    console.log('not ok - no browser case is named with "' + args.only + '"');
  }
  for (const c of chosen) {
    try {
      await c.fn();
      passed++;
      console.log('ok - ' + c.name);
    } catch (e) {
      failures++;
      console.log('not ok - ' + c.name + '\n    ' + String(e.stack || e).split('\n').slice(0, 4).join('\n    '));
      for (const b of launched.splice(0)) await b.close().catch(() => {});
    }
  }
  for (const b of launched) await b.close().catch(() => {});
  try {
    await stopServer(server);
    console.log('ok - the server stops cleanly');
  } catch (e) {
    failures++;
    console.log('not ok - the server stops cleanly\n    ' + e.message);
  }
  if (failures === 0) fs.rmSync(work, { recursive: true, force: true });
  else console.log('kept for a look: ' + work + ' (server log: ' + server.stderr().slice(-500) + ')');
  const left = cases.length - chosen.length;
  console.log(passed + ' of ' + chosen.length + ' browser cases passed' + (left ? ' (' + left + ' not run)' : '') +
              '; screenshots in ' + SHOTS);
  process.exit(failures ? 1 : 0);
})();
