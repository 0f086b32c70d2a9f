// The browser console. It draws the view the server sends (the screen that is
// up, control by control, at its dialog-unit size) and sends back what the
// sysop does; the screens' rules live on the server. Every text from the
// server goes into the page with textContent or value, never as markup.
'use strict';

const $ = (id) => document.getElementById(id);
const EXIT = 143, YES = 6, NO = 7;

const state = {
  csrf: '',
  version: 0,
  screen: null,     // the last screen drawn
  serial: null,     // its serial: a new one means a new screen
  elements: new Map(),  // control index -> element
  events: null,
  geometry: null,       // pixels of a dialog unit and of a character cell
  boxes: new Map(),     // control index -> where it is drawn, in dialog units
  leaving: false,       // a sign-out is on its way
  said: '',             // the status line's message
};
window.velloranSettled = () => settled();  // for the browser tests

// ---------------------------------------------------------------- requests
async function post(path, fields, extraHeaders) {
  const headers = Object.assign({ 'Content-Type': 'application/x-www-form-urlencoded' }, extraHeaders || {});
  if (state.csrf) headers['X-CSRF-Token'] = state.csrf;
  const res = await fetch(path, { method: 'POST', headers, body: new URLSearchParams(fields), credentials: 'same-origin' });
  let body = null;
  try { body = await res.json(); } catch (e) { body = null; }
  return { status: res.status, body };
}

// What the sysop does goes out in the order done, one request at a time;
// keys pressed while a request is out travel together in the next one.
const outbox = { items: [], busy: false, idle: [] };

function send(item) {
  const last = outbox.items[outbox.items.length - 1];
  if (item.op === 'keys' && last && last.op === 'keys') last.keys += '\n' + item.keys;
  else outbox.items.push(item);
  pump();
}

async function pump() {
  if (outbox.busy) return;
  outbox.busy = true;
  while (outbox.items.length) {
    const item = outbox.items.shift();
    try {
      const r = await post('/api/act', item);
      if (r.status === 401) { outbox.items = []; ended('Your session has ended; sign in again.'); break; }
      if (r.status !== 200) say(r.body && r.body.error ? r.body.error : 'The server refused: ' + r.status);
      else apply(r.body);
    } catch (e) {
      say('The server cannot be reached: ' + e.message);
    }
  }
  outbox.busy = false;
  const waiting = outbox.idle;
  outbox.idle = [];
  waiting.forEach((f) => f());
}

// Resolves once everything sent so far has been answered.
function settled() {
  if (!outbox.busy && !outbox.items.length) return Promise.resolve();
  return new Promise((resolve) => outbox.idle.push(resolve));
}

function act(fields) { send(fields); return settled(); }

// What the sysop does before the first screen is drawn (the sign-in's answer
// and the screen are on their way) is held, in order. A sign-in always opens
// on a fresh main menu, the screen the sysop types for: what was held goes
// there once it is drawn, as typing ahead does. A session that was already
// open (the page loaded again) may be on any screen, with typing in it, that
// this page has not shown: keys sent there blind could type over a field or
// press its save, so what was held is dropped, and the status line says so.
const early = { holding: false, fresh: false, items: [] };

function holdEarly(fresh) {
  early.holding = true;
  early.fresh = fresh;
  early.items = [];
}

// Sends what the sysop did, or holds it while no screen has been drawn yet.
function deliver(item) {
  if (early.holding) early.items.push(item);
  else send(item);
}

function releaseEarly() {
  if (!early.holding) return;
  let items = early.items;
  early.holding = false;
  early.items = [];
  if (early.fresh) {
    // F3 opens the history over the screen: what came after it was for the history, which was not up.
    const history = items.findIndex((it) => it.op === 'history');
    const after = history < 0 ? [] : items.slice(history + 1);
    items.slice(0, history < 0 ? items.length : history).forEach(send);
    if (history < 0) return;
    openHistory();
    items = after;
  }
  if (!items.length) return;
  const pastes = items.filter((it) => it.op === 'paste').length, keys = items.length - pastes;
  const what = [keys ? keys + ' key(s)' : '', pastes ? pastes + ' paste(s)' : ''].filter(Boolean).join(' and ');
  say(early.fresh ? what + ' typed after F3, before the history was shown, were not used'
                   : what + ' typed before this screen was shown were not used: the session was open already, ' +
                     'on a screen this page had not shown yet');
}

// ---------------------------------------------------------------- sign-in
function showLogin(message) {
  if (state.events) { state.events.close(); state.events = null; }
  early.holding = false;
  early.items = [];
  state.csrf = '';
  state.version = 0;
  state.serial = null;
  state.leaving = false;
  $('login-error').textContent = message || '';
  // A session can end twice over (the server's "ended" event, then the sign-out's
  // answer): what the sysop has begun to type into the form stays.
  if (!$('login').hidden) return;
  $('desk').hidden = true;
  $('login').hidden = false;
  $('login-password').value = '';
  $('login-name').focus();
}

function ended(message) { showLogin(message); }

async function signIn(ev) {
  ev.preventDefault();
  if (early.holding) return;  // already on its way
  $('login-error').textContent = '';
  holdEarly(true);
  let r;
  try {
    r = await post('/api/login', { name: $('login-name').value, password: $('login-password').value },
                   { 'X-Velloran-Login': '1' });
  } catch (e) {
    r = { status: 0, body: { error: 'The server cannot be reached: ' + e.message } };
  }
  if (r.status !== 200) {
    early.holding = false;  // typed for a screen that will not come
    early.items = [];
    $('login-error').textContent = r.body && r.body.error ? r.body.error : 'Sign-in failed (' + r.status + ').';
    $('login-password').value = '';
    $('login-password').focus();
    return;
  }
  startDesk(r.body);
}

function startDesk(session) {
  $('login-password').value = '';  // not kept in the page while the desk is up
  state.csrf = session.csrf;
  $('who').textContent = 'Velloran: signed in as ' + session.sysop;
  $('login').hidden = true;
  $('desk').hidden = false;
  listen();
  fetch('/api/view', { credentials: 'same-origin' }).then((r) => r.json()).then(apply).catch(() => {});
}

// Updates arrive as server-sent events: every new view, and "ended".
function listen() {
  if (state.events) state.events.close();
  const es = new EventSource('/api/events');
  es.onmessage = (m) => apply(JSON.parse(m.data));
  es.addEventListener('ended', () => {
    if (!state.leaving) ended('Your session has ended (signed out, idle too long, or signed in 12 hours ago); sign in again.');
  });
  es.onerror = () => {
    if (es.readyState === EventSource.CLOSED) checkSession();
  };
  state.events = es;
}

async function checkSession() {
  const r = await fetch('/api/session', { credentials: 'same-origin' });
  if (r.status !== 200) return ended('Your session has ended; sign in again.');
  listen();
}

async function logout() {
  await settled();
  state.leaving = true;  // the "ended" this sign-out brings is no news
  await post('/api/logout', {});
  showLogin('Signed out.');
}

// ---------------------------------------------------------------- drawing
// A control byte reaches the page as its picture (U+2400 to U+241F, U+2421
// for DEL), which few fonts draw: it is shown as its caret form (^A, ^[, ^?)
// in a box of its own, as text, one character cell wide where the dialog
// model counts cells.
const PICTURES = /[\u2400-\u241f\u2421]/;
const caretForm = (ch) => (ch === '\u2421' ? '^?' : '^' + String.fromCharCode(ch.charCodeAt(0) - 0x2400 + 64));
function textNodes(text) {
  if (!PICTURES.test(text)) return [text];
  const out = [];
  let plain = '';
  for (const ch of text) {
    if (!PICTURES.test(ch)) { plain += ch; continue; }
    if (plain) out.push(plain);
    plain = '';
    const box = document.createElement('span');
    box.className = 'ctl';
    box.append(document.createElement('span'));
    box.firstChild.textContent = caretForm(ch);
    out.push(box);
  }
  if (plain) out.push(plain);
  return out;
}
function putText(el, text) { el.replaceChildren(...textNodes(text)); }

function say(text) {
  state.said = text;
  putText($('status'), text);
}

// What the save before this screen refused, for as long as the screen is up,
// under the host's heading (the screen may say the save succeeded).
function drawNotes(heading, notes) {
  const list = $('notes-list');
  list.textContent = '';
  for (const note of notes) {
    const li = document.createElement('li');
    putText(li, note);
    list.append(li);
  }
  putText($('notes-heading'), heading);
  $('notes-heading').hidden = !heading;
  $('notes').hidden = !heading && notes.length === 0;
}

function apply(env) {
  if (!env) return;
  if (env.ended) return ended('Your session has ended; sign in again.');
  if (typeof env.version !== 'number' || env.version <= state.version) return;
  state.version = env.version;
  const view = env.view;
  if (!view) return;
  // A message stands until the next one or until another screen comes up without one, as in the terminal.
  if (view.messages && view.messages.length) say(view.messages[view.messages.length - 1]);
  else if (view.screen && view.screen.serial !== state.serial) say('');
  drawNotes(view.notesHeading || '', view.notes || []);
  draw(view.screen);
  if (view.screen) releaseEarly();
}

// A caption with its &-marked letter underlined, as DOM nodes.
function captionNodes(el, text) {
  el.textContent = '';
  for (let i = 0; i < text.length; i++) {
    if (text[i] === '&' && i + 1 < text.length) {
      i++;
      if (text[i] === '&') { el.append('&'); continue; }
      const u = document.createElement('u');
      putText(u, text[i]);
      el.append(u);
    } else {
      el.append(...textNodes(text[i]));
    }
  }
}

// How wide a monospace character is, for one pixel of font size.
let monoRatio = 0;
function monoAdvance() {
  if (!monoRatio) {
    const ctx = document.createElement('canvas').getContext('2d');
    ctx.font = '100px "Liberation Mono", "DejaVu Sans Mono", monospace';
    monoRatio = ctx.measureText('MMMMMMMMMM').width / 1000 || 0.6;
  }
  return monoRatio;
}

// Dialog units to pixels, scaled so the screen fits the window. Edits and
// lists are drawn in character cells of 4 by 8 dialog units, the cells the
// dialog model counts in (line wrap, paging, how much an edit takes).
function fit(screen) {
  const stage = $('stage');
  const size = extent(screen);
  // The title bar grows with the font, 11 px at scale 1 and 1.6 lines high; 4 px of border.
  const ux0 = 1.5, uy0 = 1.625, title = 11 * 1.6;
  const sx = (stage.clientWidth - 20) / (size.w * ux0);
  const root = document.documentElement.style;
  // The notes are drawn in the dialog's font: measured again at the scale they
  // gave, which only ever shrinks, so they take no more room than was measured.
  const scale = (notes) => Math.max(0.6, Math.min(sx, (stage.clientHeight - 20 - notes) / (size.h * uy0 + title), 2.5));
  let s = scale(0);
  for (let pass = 0; pass < 3 && !$('notes').hidden; pass++) {
    root.setProperty('--font', 11 * s + 'px');
    s = Math.min(s, scale($('notes').offsetHeight + 8));  // and its margin below
  }
  root.setProperty('--font', 11 * s + 'px');
  const g = { ux: ux0 * s, uy: uy0 * s, font: 11 * s };
  g.cellW = 4 * g.ux;
  g.cellH = 8 * g.uy;
  g.mono = g.cellW / monoAdvance();
  root.setProperty('--ux', g.ux + 'px');
  root.setProperty('--uy', g.uy + 'px');
  g.monoSize = Math.min(g.mono, g.cellH * 0.9);
  root.setProperty('--mono', g.monoSize + 'px');
  root.setProperty('--cellh', g.cellH + 'px');
  root.setProperty('--cellw', g.cellW + 'px');
  state.geometry = g;
  return g;
}

// The client area in dialog units. Some templates put a frame or a button
// right on their edge, where its border would merge with the window's: the
// area grows by the margin the template keeps on the other side.
function extent(screen) {
  const cs = screen.controls;
  if (!cs.length) return { w: screen.w, h: screen.h };
  const margin = (near) => Math.max(2, Math.min(...near));
  const right = Math.max(...cs.map((c) => c.x + c.w)), bottom = Math.max(...cs.map((c) => c.y + c.h));
  return {
    w: right < screen.w - 1 ? screen.w : right + margin(cs.map((c) => c.x)),
    h: bottom < screen.h - 1 ? screen.h : bottom + margin(cs.map((c) => c.y)),
  };
}

// Where each control is drawn, in dialog units. The templates lay their
// lines 8 units apart (a line of text, as the terminal draws them) but give
// edits and buttons 11 to 14 units of height and put labels 4 units above
// their edits, so drawn at its full size a control covers part of the next.
// Each control is drawn inside its template box, at its left and width; where
// two overlap, the upper one ends where the lower begins if a line of text
// still fits in it, else the lower one starts lower by what it can spare.
// Like controls (one kind, one template height) in a row, or straight under
// one that was cut, are cut alike so a row or a column of them stays even.
// Frames only box other controls and keep their size; a list or a multi-line
// edit keeps the rows the dialog model counts in it.
const LINE = 8;
function boxes(screen) {
  const solid = screen.controls.filter((c) => c.kind !== 'frame')
    .sort((a, b) => a.y - b.y || a.x - b.x);
  const box = new Map(screen.controls.map((c) => [c.i, { x: c.x, y: c.y, w: c.w, h: c.h }]));
  const keeps = (c) => (c.kind === 'list' || (c.kind === 'edit' && c.multiline) ? Math.floor(c.h / LINE) * LINE : LINE);
  const spare = (c) => Math.max(0, box.get(c.i).h - Math.min(keeps(c), c.h));
  for (const a of solid) {
    for (const b of solid) {
      const p = box.get(a.i), q = box.get(b.i);
      if (b.y <= a.y || !(p.x < q.x + q.w && q.x < p.x + p.w)) continue;
      const over = p.y + p.h - q.y;
      if (over <= 0) continue;
      if (spare(a) >= over) { p.h -= over; continue; }
      const down = Math.min(over, spare(b));
      q.y += down;
      q.h -= down;
      p.h -= over - down;
    }
  }
  const cut = (c) => box.get(c.i).y === c.y && box.get(c.i).h < c.h;
  for (const a of solid) {
    if (box.get(a.i).y !== a.y || box.get(a.i).h !== a.h) continue;
    const like = solid.find((p) => p.kind === a.kind && p.h === a.h && cut(p) &&
                                   (p.y === a.y || (p.x === a.x && p.y + box.get(p.i).h === a.y)));
    if (like) box.get(a.i).h = box.get(like.i).h;
  }
  return box;
}

// A label, button or edit cut lower than its font needs keeps all of its
// text, smaller; an edit's characters are spaced out to the cells the dialog
// model counts in. A line of text takes its font's own height (ascent and
// descent come to about 1.15 font sizes, each rounded to whole pixels) and
// the pixels of border above and below it (app.css).
const TEXT_LINE = 1.2;
const TEXT_BORDER = { static: 0, button: 4, edit: 6 };
function fitText(el, c, b, g) {
  const border = TEXT_BORDER[c.kind];
  if (border === undefined || c.multiline) return;
  const mono = c.kind === 'edit';
  const room = b.h * g.uy - border;
  if (room >= (mono ? g.monoSize : g.font) * TEXT_LINE) return;
  const size = Math.max(1, room / TEXT_LINE);
  el.style.fontSize = size + 'px';
  el.dataset.size = size;
  if (mono) el.style.letterSpacing = (g.cellW - size * monoAdvance()) + 'px';
}

// A label, a caption or a value wider than its box (the browser's font is
// wider than the one the templates were laid out for) is drawn smaller until
// it fits; a value that would need a much smaller font keeps that much, ends
// in an ellipsis and shows itself whole as the box's tooltip. All are
// measured, then all set, so the page is laid out once a round; a small font
// does not shrink in proportion, so those still too wide go round again.
const NARROWEST = 0.75;
const textOf = (el) => (el.classList.contains('choice') ? el.querySelector('.label') : el);
function overflow(el) {
  const text = document.createRange();
  text.selectNodeContents(textOf(el));
  const t = text.getBoundingClientRect();
  const box = el.getBoundingClientRect();
  const border = (box.width - el.clientWidth) / 2;
  const room = box.right - border - Math.max(t.left, box.left + border);
  return t.width > room + 0.25 ? (room - 0.25) / t.width : 0;
}
function fitWidths(els) {
  for (const el of els) {
    el.style.fontSize = el.dataset.size ? el.dataset.size + 'px' : '';
    el.classList.remove('cut');
    el.removeAttribute('title');
  }
  let todo = els;
  for (let round = 0; round < 4 && todo.length; round++) {
    const ratios = todo.map(overflow);
    const sizes = todo.map((el) => parseFloat(getComputedStyle(el).fontSize));
    const next = [];
    todo.forEach((el, k) => {
      if (!ratios[k]) return;
      const least = (Number(el.dataset.size) || state.geometry.font) * NARROWEST;
      const size = Math.floor(sizes[k] * ratios[k] * 10) / 10;
      el.style.fontSize = Math.max(size, least) + 'px';
      if (size > least) next.push(el);
      else if (!el.classList.contains('cut')) {
        el.classList.add('cut');
        el.title = textOf(el).textContent;
      }
    });
    todo = next;
  }
}

function place(el, b, g) {
  el.style.left = (b.x * g.ux) + 'px';
  el.style.top = (b.y * g.uy) + 'px';
  el.style.width = (b.w * g.ux) + 'px';
  el.style.height = (b.h * g.uy) + 'px';
}

function draw(screen) {
  const dlg = $('dialog');
  if (!screen) {
    dlg.textContent = '';
    dlg.hidden = true;
    state.screen = null;
    state.serial = null;
    return;
  }
  dlg.hidden = false;
  if (screen.serial !== state.serial) build(screen);
  state.screen = screen;
  const changed = [];
  for (const c of screen.controls) {
    const el = state.elements.get(c.i);
    if (!el) continue;
    fill(el, c, screen);
    if (['static', 'button', 'radio', 'check'].includes(c.kind) && el.dataset.fitted !== c.text) {
      el.dataset.fitted = c.text;
      changed.push(el);
    }
  }
  fitWidths(changed);
}

function build(screen) {
  const dlg = $('dialog');
  const g = fit(screen);
  dlg.textContent = '';
  dlg.dataset.number = screen.number;
  const title = document.createElement('div');
  title.className = 'title';
  putText(title, screen.caption);
  const client = document.createElement('div');
  client.className = 'client';
  const size = extent(screen);
  client.style.width = (size.w * g.ux) + 'px';
  client.style.height = (size.h * g.uy) + 'px';
  dlg.append(title, client);
  state.elements = new Map();
  state.boxes = boxes(screen);
  for (const c of screen.controls) {
    const el = makeControl(c);
    if (!el) continue;
    el.classList.add('c', c.kind);
    el.dataset.id = c.id;
    el.dataset.i = c.i;
    const box = state.boxes.get(c.i);
    place(el, box, g);
    fitText(el, c, box, g);
    client.append(el);
    state.elements.set(c.i, el);
  }
  state.serial = screen.serial;
  dlg.focus();
}

function makeControl(c) {
  const el = document.createElement('div');
  switch (c.kind) {
    case 'frame': el.classList.add(c.look); break;
    case 'static': el.classList.add(c.align); break;
    case 'button':
      el.classList.add('btn');
      el.setAttribute('role', 'button');
      break;
    case 'radio':
    case 'check': {
      el.classList.add('choice');
      el.setAttribute('role', c.kind === 'radio' ? 'radio' : 'checkbox');
      const mark = document.createElement('span');
      mark.className = 'mark';
      const label = document.createElement('span');
      label.className = 'label';
      el.append(mark, label);
      break;
    }
    case 'edit': {
      el.setAttribute('role', 'textbox');
      if (c.multiline) el.classList.add('multiline');
      const view = document.createElement('div');
      view.className = 'view';
      el.append(view);
      el.dataset.scroll = 0;
      break;
    }
    case 'list': {
      el.setAttribute('role', 'listbox');
      const rows = document.createElement('div');
      rows.className = 'rows';
      el.append(rows);
      break;
    }
    default:
      return null;
  }
  return el;
}

function fill(el, c, screen) {
  const focused = screen.focus === c.i;
  el.classList.toggle('focused', focused);
  el.classList.toggle('disabled', !c.actionable);
  switch (c.kind) {
    case 'static':
      captionNodes(el, c.text);
      break;
    case 'button':
      captionNodes(el, c.text);
      el.classList.toggle('default', screen.defaultButton === c.i);
      break;
    case 'radio':
    case 'check':
      captionNodes(el.querySelector('.label'), c.text);
      el.classList.toggle('checked', !!c.checked);
      el.setAttribute('aria-checked', c.checked ? 'true' : 'false');
      break;
    case 'edit':
      drawEdit(el, c, focused);
      break;
    case 'list':
      drawList(el, c, focused);
      break;
    default:
      break;
  }
}

// Text with its selection marked, into a line element.
function textWithSelection(line, text, from, to) {
  if (to <= from) { putText(line, text); return; }
  const sel = document.createElement('span');
  sel.className = 'sel';
  putText(sel, text.slice(from, to));
  line.replaceChildren(...textNodes(text.slice(0, from)), sel, ...textNodes(text.slice(to)));
}

function caretBar(x, y) {
  const bar = document.createElement('div');
  bar.className = 'caret';
  bar.style.left = x + 'px';
  bar.style.top = y + 'px';
  return bar;
}

function drawEdit(el, c, focused) {
  const g = state.geometry;
  const view = el.querySelector('.view');
  view.textContent = '';
  el.setAttribute('aria-label', c.text);
  // Only the edit with the focus shows its selection, as in Windows and the terminal.
  const selFrom = focused ? c.selFrom : 0, selTo = focused ? c.selTo : 0;
  if (!c.multiline) {
    // Shown from where the dialog model's view of it starts, as in the terminal.
    const scroll = c.scroll || 0;
    el.dataset.scroll = scroll;
    const line = document.createElement('div');
    line.className = 'line';
    textWithSelection(line, c.text, selFrom, selTo);
    line.style.left = (-scroll * g.cellW) + 'px';
    view.append(line);
    // A whole text selected shows from its start, which may leave the caret at its end out of view.
    const cells = Math.max(1, Math.floor(c.w / 4));
    if (focused && c.caret >= scroll && c.caret < scroll + cells) view.append(caretBar((c.caret - scroll) * g.cellW, 0));
    return;
  }
  const rows = Math.max(1, Math.floor(c.h / 8));
  const lines = c.lines && c.lines.length ? c.lines : [[0, 0]];
  let caretLine = 0;
  lines.forEach(([start, length], k) => { if (c.caret >= start && c.caret <= start + length) caretLine = k; });
  // Away from the focus it shows its first lines, as a one-line edit shows its start.
  let top = focused ? Number(el.dataset.scroll) || 0 : 0;
  if (focused && caretLine < top) top = caretLine;
  if (focused && caretLine >= top + rows) top = caretLine - rows + 1;
  top = Math.max(0, Math.min(top, Math.max(0, lines.length - rows)));
  el.dataset.scroll = top;
  for (let k = top; k < Math.min(lines.length, top + rows); k++) {
    const [start, length] = lines[k];
    const line = document.createElement('div');
    line.className = 'line';
    line.style.top = ((k - top) * g.cellH) + 'px';
    const from = Math.max(0, Math.min(length, selFrom - start));
    const to = Math.max(0, Math.min(length, selTo - start));
    textWithSelection(line, c.text.substr(start, length), from, to);
    view.append(line);
  }
  if (focused) view.append(caretBar((c.caret - lines[caretLine][0]) * g.cellW, (caretLine - top) * g.cellH));
  el.dataset.lines = JSON.stringify(lines);
}

// The list as the model sees it: rows of one cell height, in columns for a
// multi-column list, from its top row. A list with a vertical scroll bar
// shows it when rows are out of view, or always where its template says so
// (with no thumb while every row is in view), as the terminal draws it.
function listGeometry(el, c) {
  const g = state.geometry;
  const perColumn = Math.max(1, Math.floor(c.h / 8));
  let columns = 1;
  if (c.columns) {
    const widest = c.rows.reduce((w, r) => Math.max(w, r.length), 1);
    columns = Math.max(1, Math.floor(c.w / 4 / (widest + 2)));
  }
  const scrollBar = !c.columns && c.vscroll && (c.alwaysBar || c.rows.length > perColumn);
  const barW = scrollBar ? Math.max(12, 10 * g.ux) : 0;
  const innerW = c.w * g.ux - 4 - barW;
  const height = state.boxes.get(c.i).h * g.uy;  // pixels; the rows the model counts fit in it
  const rowH = (height - 4) / perColumn;
  return { perColumn, columns, scrollBar, barW, innerW, height, rowH, colW: innerW / columns };
}

function drawList(el, c, focused) {
  const g = state.geometry;
  const lg = listGeometry(el, c);
  const rowsEl = el.querySelector('.rows');
  rowsEl.textContent = '';
  rowsEl.style.width = lg.innerW + 'px';
  const firstColumn = c.columns ? Math.floor(c.top / lg.perColumn) : 0;
  const shown = c.columns ? lg.perColumn * lg.columns : lg.perColumn;
  const first = c.columns ? firstColumn * lg.perColumn : c.top;
  for (let r = first; r < Math.min(c.rows.length, first + shown); r++) {
    const row = document.createElement('div');
    row.className = 'row' + (r === c.selection ? ' selected' : '');
    row.setAttribute('role', 'option');
    row.dataset.row = r;
    const k = r - first;
    const col = c.columns ? Math.floor(k / lg.perColumn) : 0;
    row.style.top = ((c.columns ? k % lg.perColumn : k) * lg.rowH) + 'px';
    row.style.left = (col * lg.colW) + 'px';
    row.style.width = lg.colW + 'px';
    row.style.height = lg.rowH + 'px';
    row.style.lineHeight = lg.rowH + 'px';
    const text = document.createElement('span');
    putText(text, c.rows[r]);
    if (c.left) text.style.marginLeft = (-c.left * g.cellW) + 'px';
    row.append(text);
    if (r === c.selection) {
      row.setAttribute('aria-selected', 'true');
      if (focused) row.classList.add('caretrow');
    }
    rowsEl.append(row);
  }
  // With the focus and no row selected (or an empty list) the focus shows on the first row in view, as in Windows.
  if (focused && !rowsEl.querySelector('.caretrow')) {
    const box = document.createElement('div');
    box.className = 'focusbox';
    box.style.width = lg.colW + 'px';
    box.style.height = lg.rowH + 'px';
    rowsEl.append(box);
  }
  let bar = el.querySelector('.vbar');
  if (!lg.scrollBar) { if (bar) bar.remove(); return; }
  if (!bar) {
    bar = document.createElement('div');
    bar.className = 'vbar';
    const up = document.createElement('div');
    up.className = 'arrow up';
    up.dataset.part = 'lineup';
    const track = document.createElement('div');
    track.className = 'track';
    const thumb = document.createElement('div');
    thumb.className = 'thumb';
    track.append(thumb);
    const down = document.createElement('div');
    down.className = 'arrow down';
    down.dataset.part = 'linedown';
    bar.append(up, track, down);
    el.append(bar);
  }
  bar.style.width = lg.barW + 'px';
  bar.querySelectorAll('.arrow').forEach((a) => { a.style.height = lg.barW + 'px'; });
  const track = bar.querySelector('.track');
  const thumb = bar.querySelector('.thumb');
  const trackH = lg.height - 4 - 2 * lg.barW;
  const fits = c.rows.length <= lg.perColumn;
  bar.classList.toggle('idle', fits);
  thumb.hidden = fits;
  const fraction = fits ? 1 : lg.perColumn / c.rows.length;
  const thumbH = Math.max(8, trackH * fraction);
  const maxTop = Math.max(1, c.rows.length - lg.perColumn);
  thumb.style.height = thumbH + 'px';
  thumb.style.top = ((trackH - thumbH) * Math.min(1, c.top / maxTop)) + 'px';
  track.style.height = trackH + 'px';
}

// ---------------------------------------------------------------- keys, paste, mouse
const KEY_NAMES = {
  Tab: 'Tab', Enter: 'Enter', Escape: 'Escape', Backspace: 'Backspace', Delete: 'Delete',
  ArrowLeft: 'Left', ArrowRight: 'Right', ArrowUp: 'Up', ArrowDown: 'Down',
  Home: 'Home', End: 'End', PageUp: 'PageUp', PageDown: 'PageDown',
};

function mods(ev) { return (ev.shiftKey ? '1' : '0') + ' ' + (ev.ctrlKey ? '1' : '0') + ' ' + (ev.altKey ? '1' : '0'); }

// The character a key types, with its modifiers; null for a key that types
// none. AltGr types characters (on Windows it reports Ctrl and Alt): they are
// text, not accelerators. Alt+letter on a Mac types a special character or is
// a dead key; the key's place on the keyboard names the letter.
function typedChar(ev) {
  const single = [...ev.key].length === 1;
  const altGr = (ev.getModifierState && ev.getModifierState('AltGraph')) ||
                (ev.ctrlKey && ev.altKey && !/^[a-z0-9]$/i.test(ev.key));
  if (altGr) return single ? { ch: ev.key, mods: (ev.shiftKey ? '1' : '0') + ' 0 0' } : null;
  if (ev.altKey && !/^[a-z0-9]$/i.test(ev.key)) {
    const m = /^(?:Key|Digit)([A-Z0-9])$/.exec(ev.code || '');
    if (m) return { ch: m[1].toLowerCase(), mods: mods(ev) };
  }
  return single ? { ch: ev.key, mods: mods(ev) } : null;
}

function onKey(ev) {
  // Keys typed while the sign-in is on its way are for the screen it opens, not for the form.
  if (!$('login').hidden && !early.holding) return;
  if (!$('confirm').hidden) return confirmKey(ev);
  if (historyState.opening) {
    ev.preventDefault();
    historyState.early.push({ key: ev.key, altKey: ev.altKey, preventDefault() {} });
    return;
  }
  if (!$('history').hidden) return historyKey(ev);
  if (ev.key === 'F2') { ev.preventDefault(); deliver({ op: 'preferences' }); return; }
  if (ev.key === 'F3') { ev.preventDefault(); if (early.holding) deliver({ op: 'history' }); else openHistory(); return; }
  if ((!state.screen && !early.holding) || ev.isComposing) return;
  if (ev.target && ev.target.closest && ev.target.closest('#bar')) return;  // the page's own buttons
  // Ctrl+V, Ctrl+C and Ctrl+X stay the browser's, so a paste arrives as a
  // paste; so do the Mac's Command keys (Command+V is its paste).
  if (ev.metaKey) return;
  if (ev.ctrlKey && !ev.altKey && ['v', 'c', 'x', 'V', 'C', 'X'].includes(ev.key)) return;
  if (KEY_NAMES[ev.key]) {
    ev.preventDefault();
    deliver({ op: 'keys', keys: 'key ' + KEY_NAMES[ev.key] + ' ' + mods(ev) });
    return;
  }
  const typed = typedChar(ev);
  if (typed) {
    const code = typed.ch.codePointAt(0);
    ev.preventDefault();
    if (code > 255) { say('"' + typed.ch + '" cannot be typed here: the BBS keeps 8-bit (Latin-1) text'); return; }
    deliver({ op: 'keys', keys: 'char ' + code + ' ' + typed.mods });
  }
}

// The server reads requests of up to a megabyte; no field takes a fraction of that.
const PASTE_MOST = 900000;

function onPaste(ev) {
  if (!early.holding && ($('desk').hidden || !state.screen || !$('history').hidden)) return;
  ev.preventDefault();
  if (!$('confirm').hidden) return;  // a question is up: the screen under it takes nothing
  const text = (ev.clipboardData || window.clipboardData).getData('text');
  if (encodeURIComponent(text).length > PASTE_MOST) {
    say('The paste is ' + [...text].length + ' characters long, more than any field takes: nothing was pasted');
    return;
  }
  deliver({ op: 'paste', text });
}

// What is under the pointer: the control, and the row or text position in it.
function hitAt(ev) {
  const el = ev.target.closest && ev.target.closest('.c[data-i]');
  const hit = { i: -1, part: 'body' };
  if (!el || !state.screen) return hit;
  const c = state.screen.controls[Number(el.dataset.i)];
  hit.i = c.i;
  const box = el.getBoundingClientRect();
  const x = ev.clientX - box.left - 2, y = ev.clientY - box.top - 2;
  const g = state.geometry;
  if (c.kind === 'list') {
    const partEl = ev.target.closest('[data-part]');
    const track = ev.target.closest('.track');
    if (partEl) hit.part = partEl.dataset.part;
    else if (track) {
      const thumb = track.querySelector('.thumb').getBoundingClientRect();
      hit.part = ev.clientY < thumb.top ? 'pageup' : 'pagedown';
    } else {
      const row = ev.target.closest('.row');
      hit.row = row ? Number(row.dataset.row) : -1;
    }
  } else if (c.kind === 'edit') {
    const scroll = Number(el.dataset.scroll) || 0;
    const col = Math.max(0, Math.round(x / g.cellW));
    if (!c.multiline) {
      hit.offset = Math.min(c.text.length, scroll + col);
    } else {
      const lines = JSON.parse(el.dataset.lines || '[[0,0]]');
      const k = Math.min(lines.length - 1, scroll + Math.max(0, Math.floor(y / g.cellH)));
      hit.offset = lines[k][0] + Math.min(lines[k][1], col);
    }
  }
  return hit;
}

function sendMouse(action, hit, ev) {
  const fields = { op: 'mouse', action, i: hit.i, part: hit.part, shift: ev.shiftKey ? '1' : '0' };
  if (hit.row !== undefined) fields.row = hit.row;
  if (hit.offset !== undefined) fields.offset = hit.offset;
  send(fields);
}

function onMouseDown(ev) {
  if (ev.button !== 0) return;
  ev.preventDefault();  // the model moves the focus, not the browser
  $('dialog').focus();
  sendMouse('click', hitAt(ev), ev);
}

function onDoubleClick(ev) {
  ev.preventDefault();
  sendMouse('double', hitAt(ev), ev);
}

function onWheel(ev) {
  const hit = hitAt(ev);
  if (hit.i < 0 || state.screen.controls[hit.i].kind !== 'list') return;
  ev.preventDefault();
  sendMouse(ev.deltaY < 0 ? 'wheelup' : 'wheeldown', { i: hit.i, part: 'body' }, ev);
}

// ---------------------------------------------------------------- history
// Keys pressed while the history is on its way are for it, not for the screen
// under it (Alt+U there would save the screen): they wait, and go to the
// history once it is up; if it does not come up, they are dropped.
const historyState = { entries: [], selected: -1, opening: false, early: [] };

async function openHistory() {
  if (historyState.opening) return;
  historyState.opening = true;
  historyState.early = [];
  try {
    await settled();
    const r = await fetch('/api/history', { credentials: 'same-origin' });
    if (r.status === 401) return ended('Your session has ended; sign in again.');
    const body = await r.json();
    if (r.status !== 200) return say(body && body.error ? body.error : 'The server refused: ' + r.status);
    historyState.entries = body;
    historyState.selected = historyState.entries.length ? 0 : -1;
    drawHistory();
    $('history').hidden = false;
    $('history-list').focus();
  } catch (e) {
    say('The server cannot be reached: ' + e.message);
  } finally {
    historyState.opening = false;
  }
  const early = historyState.early;
  historyState.early = [];
  for (const k of early) if (!$('history').hidden && $('confirm').hidden) historyKey(k);
}

function drawHistory() {
  const list = $('history-list');
  list.textContent = '';
  if (!historyState.entries.length) {
    const row = document.createElement('div');
    row.className = 'row';
    row.textContent = 'No changes recorded yet.';
    list.append(row);
  }
  historyState.entries.forEach((e, k) => {
    const row = document.createElement('div');
    row.className = 'row' + (k === historyState.selected ? ' selected' : '');
    row.setAttribute('role', 'option');
    row.dataset.row = k;
    putText(row, e.line);
    list.append(row);
  });
  const sel = list.children[historyState.selected];
  if (sel && historyState.entries.length) sel.scrollIntoView({ block: 'nearest' });
  $('history-undo').disabled = historyState.selected < 0;
}

function closeHistory() {
  $('history').hidden = true;
  $('history-message').textContent = '';
  $('dialog').focus();
}

function historyKey(ev) {
  if (ev.key === 'Escape' || ev.key === 'F3') { ev.preventDefault(); closeHistory(); return; }
  const n = historyState.entries.length;
  if (ev.key === 'ArrowDown' && n) { ev.preventDefault(); historyState.selected = Math.min(n - 1, historyState.selected + 1); drawHistory(); }
  if (ev.key === 'ArrowUp' && n) { ev.preventDefault(); historyState.selected = Math.max(0, historyState.selected - 1); drawHistory(); }
  if ((ev.key === 'u' && ev.altKey) || (ev.key === 'Delete')) { ev.preventDefault(); askUndo(); }
}

// The host's own question, Yes or No; it opens on No, so Enter alone never does it.
let answer = null;
function ask(title, text, then) {
  $('confirm-title').textContent = title;
  putText($('confirm-text'), text);
  $('confirm').hidden = false;
  $('confirm-no').focus();
  answer = then;
}

function answered(yes) {
  $('confirm').hidden = true;
  const then = answer;
  answer = null;
  if (then) then(yes);
}

function confirmKey(ev) {
  if (ev.key === 'Escape') { ev.preventDefault(); answered(false); }
}

function askUndo() {
  const e = historyState.entries[historyState.selected];
  if (!e) return;
  ask('Undo', 'Undo this change?\n' + e.line, undo);
}

async function undo(yes) {
  const e = historyState.entries[historyState.selected];
  $('history-list').focus();
  if (!yes || !e) return;
  await act({ op: 'undo', entry: e.id });
  putText($('history-message'), state.said || '');
  const keep = historyState.selected;
  const r = await fetch('/api/history', { credentials: 'same-origin' });
  if (r.status === 200) {
    historyState.entries = await r.json();
    historyState.selected = Math.min(keep, historyState.entries.length - 1);
    drawHistory();
  }
}

// ---------------------------------------------------------------- start
function start() {
  $('login-form').addEventListener('submit', signIn);
  $('logout').addEventListener('click', () => {
    if (state.screen && state.screen.unsaved)
      ask('Sign out', 'This screen holds typing that was not saved. Sign out and lose it?', (yes) => { if (yes) logout(); else $('dialog').focus(); });
    else logout();
  });
  $('open-preferences').addEventListener('click', () => act({ op: 'preferences' }));
  $('open-history').addEventListener('click', openHistory);
  $('history-close').addEventListener('click', closeHistory);
  $('history-undo').addEventListener('click', askUndo);
  $('history-list').addEventListener('click', (ev) => {
    const row = ev.target.closest('.row');
    if (row && row.dataset.row !== undefined) { historyState.selected = Number(row.dataset.row); drawHistory(); }
  });
  $('confirm-yes').addEventListener('click', () => answered(true));
  $('confirm-no').addEventListener('click', () => answered(false));
  // Typing not saved is not lost to a closed tab or a sign-out without a word.
  window.addEventListener('beforeunload', (ev) => { if (state.screen && state.screen.unsaved) ev.preventDefault(); });
  document.addEventListener('keydown', onKey);
  document.addEventListener('paste', onPaste);
  $('dialog').addEventListener('mousedown', onMouseDown);
  $('dialog').addEventListener('dblclick', onDoubleClick);
  $('dialog').addEventListener('wheel', onWheel, { passive: false });
  window.addEventListener('resize', () => { if (state.screen) { state.serial = null; draw(state.screen); } });
  holdEarly(false);  // a session already open: its screen is not known yet
  fetch('/api/session', { credentials: 'same-origin' }).then(async (r) => {
    if (r.status === 200) startDesk(await r.json());
    else showLogin('');
  }).catch(() => showLogin('The server cannot be reached.'));
}

document.addEventListener('DOMContentLoaded', start);
