// The page's script: the identification view over korvid-matrix's commands
// (korvid-engine.js), and the classic console view, which runs the program's
// own dialogue (korvid-console.js, loaded when the view is first opened).
// Every name from a data base goes into the page as text, never as markup.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const CELL_END = '\x1f';
  const RECORD_END = '\x1e';
  const RESULT_CODES = '+-0';
  const GROUP_NAMES = {
    1: 'Streptomyces', 2: 'Mycobacterium',
    3: 'Coryneform (animal isolate)', 4: 'Coryneform (plant isolate)',
  };

  let engine = null;
  // What the view shows: the group (1 to 4, or 'loaded'), its tests and
  // species (name and percentages), and the isolate's results.
  const view = { group: '1', tests: [], species: [], results: [] };
  let loadedFile = null;  // the name of the matrix file the page was given, if any

  // --- The engine ----------------------------------------------------------

  function runTool(args) {
    return answer(engine.ccall('korvidRunTool', 'number', ['string'], [args.join('\n')]));
  }

  // What the last call into the engine wrote, and its status.
  function answer(status) {
    return {
      status,
      errors: engine.ccall('korvidToolErrors', 'string', [], []),
      records() {
        const text = engine.ccall('korvidToolOutputCells', 'string', [], []);
        return text.split(RECORD_END).slice(0, -1).map((r) => r.split(CELL_END).slice(0, -1));
      },
    };
  }

  function element(tag, text, className) {
    const node = document.createElement(tag);
    if (text !== undefined) node.textContent = text;
    if (className) node.className = className;
    return node;
  }

  // --- The identification view ----------------------------------------------

  function loadGroup() {
    const choice = $('group').value;
    const chosen = choice === 'loaded'
      ? answer(engine.ccall('korvidChooseMatrixFile', 'number', ['string'], [loadedFile]))
      : answer(engine.ccall('korvidChooseGroup', 'number', ['number', 'string'],
        [Number(choice), '/data']));
    view.group = choice;
    // The matrix as export writes it: of the loaded file as it was read, of
    // a group by export itself.
    const matrix = choice === 'loaded' || chosen.status !== 0
      ? chosen
      : runTool(['export', choice, '/data']);
    $('tool-messages').textContent = choice === 'loaded' ? '' : matrix.errors;
    const rows = matrix.status === 0 ? matrix.records() : [];
    view.tests = rows.length > 0 ? rows[0].slice(1) : [];
    view.species = rows.slice(1).map((r) => ({ name: r[0], percents: r.slice(1) }));
    view.results = view.tests.map(() => '0');
    $('report-title').textContent = 'KORVID identification, ' + (choice === 'loaded'
      ? 'loaded matrix ' + loadedFile
      : 'group ' + choice + ' ' + GROUP_NAMES[choice]);
    buildTestControls();
    $('results').value = view.results.join('');
    $('percentages').hidden = true;
    identify();
  }

  function buildTestControls() {
    const list = $('test-list');
    list.replaceChildren();
    view.tests.forEach((name, index) => {
      const item = element('li');
      const label = element('span', undefined, 'test-name');
      label.append(element('span', String(index + 1), 'number'), document.createTextNode(name));
      label.id = 'test-name-' + index;
      const choices = element('span', undefined, 'tri');
      choices.setAttribute('role', 'radiogroup');
      choices.setAttribute('aria-labelledby', label.id);
      for (const code of RESULT_CODES) {
        const option = element('label');
        const input = element('input');
        input.type = 'radio';
        input.name = 'test-' + index;
        input.value = code;
        input.checked = code === '0';
        input.setAttribute('aria-label',
          { '+': 'positive', '-': 'negative', '0': 'not done' }[code]);
        input.addEventListener('change', () => setResult(index, code));
        input.addEventListener('keydown', (event) => resultKey(event, index));
        option.append(input, element('span', code));
        choices.append(option);
      }
      item.append(label, choices);
      list.append(item);
    });
  }

  // +, - or 0 in a test's control sets it and moves on to the next test.
  function resultKey(event, index) {
    if (event.ctrlKey || event.altKey || event.metaKey || !RESULT_CODES.includes(event.key)) return;
    event.preventDefault();
    setResult(index, event.key);
    const next = document.querySelector(
      'input[name="test-' + Math.min(index + 1, view.tests.length - 1) + '"]:checked');
    if (next) next.focus();
  }

  function setResult(index, code) {
    view.results[index] = code;
    checkControl(index, code);
    $('results').value = view.results.join('');
    identify();
  }

  function checkControl(index, code) {
    const input = document.querySelector('input[name="test-' + index + '"][value="' + code + '"]');
    if (input) input.checked = true;
  }

  // The string as typed: a result per test; missing ones are not done.
  function takeResultString() {
    const text = $('results').value;
    view.tests.forEach((_, index) => {
      const code = index < text.length && RESULT_CODES.includes(text[index]) ? text[index] : '0';
      view.results[index] = code;
      checkControl(index, code);
    });
    identify();
  }

  function resultString() {
    const text = $('results').value;
    const count = view.tests.length;
    if (text.length < count) return text + '0'.repeat(count - text.length);
    return text;
  }

  function identify() {
    const text = resultString();
    const typed = $('results').value.length;
    $('results-note').textContent = typed < view.tests.length
      ? typed + ' of ' + view.tests.length + ' results typed; the others count as not done (0).'
      : '';
    const identified = answer(engine.ccall('korvidIdentify', 'number', ['string'], [text]));
    $('tool-messages').textContent = identified.errors;
    showCandidates(identified.status === 0 ? identified.records() : []);
  }

  // identify's columns: designation, rank, species number, species, score,
  // conflicting tests, modal likelihood fraction, taxonomic distance,
  // standard deviate, verdict, tests to do next.
  function showCandidates(rows) {
    const body = $('candidates').tBodies[0];
    body.replaceChildren();
    for (const row of rows) {
      if (row[1] === '') continue;  // an isolate without candidates
      const line = element('tr');
      if (row[1] === '1') line.className = 'best';
      line.append(element('td', row[1], 'figure rank'), element('td', row[2], 'figure number'));
      const name = element('td', undefined, 'species');
      const button = element('button', row[3]);
      button.type = 'button';
      button.title = 'Reference percentages';
      button.addEventListener('click', () => showPercentages(Number(row[2])));
      name.append(button);
      line.append(name, element('td', row[4], 'figure score'), element('td', row[6], 'figure fraction'),
        element('td', row[7], 'figure distance'), element('td', row[8], 'figure deviate'));
      body.append(line);
    }
    const first = rows[0] || [];
    $('verdict').textContent = first[9] || '';
    listItems($('conflicts'), first[5]);
    listItems($('next-tests'), first[10]);
  }

  function listItems(list, joined) {
    list.replaceChildren(...(joined ? joined.split('; ') : []).map((text) => element('li', text)));
  }

  function showPercentages(number) {
    const species = view.species[number - 1];
    if (!species) return;
    $('percentages-title').textContent = 'Reference percentages: ' + number + ' ' + species.name;
    const body = $('percentages').querySelector('tbody');
    body.replaceChildren(...view.tests.map((test, index) => {
      const row = element('tr');
      row.append(element('td', test), element('td', species.percents[index], 'figure'));
      return row;
    }));
    $('percentages').hidden = false;
  }

  // A laboratory's matrix file, read as identify --matrix reads it, with the
  // tool's messages as the tool words them. The file stays in the page's
  // own file system, to be read again when the view comes back to it.
  async function loadMatrix() {
    const file = $('matrix-file').files[0];
    if (!file) return;
    const name = file.name.replace(/[\x00-\x1f\x7f/]/g, '_');
    const bytes = new Uint8Array(await file.arrayBuffer());
    engine.FS.writeFile(name, bytes);
    const read = answer(engine.ccall('korvidChooseMatrixFile', 'number', ['string'], [name]));
    $('matrix-messages').textContent = read.errors;
    document.body.dataset.matrix = read.status === 0 ? 'loaded' : 'refused';
    if (read.status !== 0) {
      loadGroup();  // the view's group again, which the refused file displaced
      return;
    }
    loadedFile = name;
    $('loaded-option').disabled = false;
    $('loaded-option').textContent = 'Loaded matrix (' + name + ')';
    $('group').value = 'loaded';
    loadGroup();
  }

  // The report's head as printed: the strain as typed, the date of printing.
  function stampDate() {
    $('report-strain').textContent = 'Strain ' + $('strain').value;
    $('report-date').textContent = 'Printed ' + new Date().toLocaleString();
  }

  // --- The classic console view ---------------------------------------------

  const ROWS = 25;
  const COLUMNS = 80;
  const SCAN_KEY = 0x1000000;
  const screen = {
    cells: new Array(ROWS * COLUMNS).fill(' '),
    cursor: { row: 1, column: 1, shape: 1 },
    keys: [],
    waiter: null,
    hardcopy: '',
    running: false,
  };

  // The hooks the console module calls (Module.korvidConsole).
  const consoleHooks = {
    putCell(row, column, character) {
      screen.cells[(row - 1) * COLUMNS + column - 1] = String.fromCodePoint(character);
    },
    scrollUp() {
      screen.cells.copyWithin(0, COLUMNS, 24 * COLUMNS);
      screen.cells.fill(' ', 23 * COLUMNS, 24 * COLUMNS);
    },
    clear() { screen.cells.fill(' '); },
    placeCursor(row, column, shape) { screen.cursor = { row, column, shape }; },
    bell() {
      $('screen').classList.add('bell');
      setTimeout(() => $('screen').classList.remove('bell'), 120);
    },
    show() { drawScreen(); },
    takeKey() { return screen.keys.length > 0 ? screen.keys.shift() : -1; },
    awaitKey() {
      if (screen.keys.length > 0) return Promise.resolve(screen.keys.shift());
      drawScreen();
      setConsoleState('waiting');
      return new Promise((resolve) => { screen.waiter = resolve; });
    },
    print(text) {
      screen.hardcopy += text;
      const link = $('hardcopy');
      if (link.href) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(new Blob([screen.hardcopy], { type: 'text/plain' }));
      link.hidden = false;
    },
    ended(status, cause) {
      screen.running = false;
      drawScreen();
      setConsoleState('ended', 'The run has ended (exit status ' + status + ').' +
        (cause ? ' ' + cause : ''));
      $('restart').disabled = false;
    },
  };

  function setConsoleState(state, text) {
    $('screen').dataset.state = state;
    $('console-state').textContent = text || '';
  }

  function drawScreen() {
    const lines = [];
    for (let row = 0; row < ROWS; ++row) {
      lines.push(screen.cells.slice(row * COLUMNS, (row + 1) * COLUMNS).join(''));
    }
    const { row, column, shape } = screen.cursor;
    const target = $('screen');
    if (shape === 0 || !screen.running) {
      target.textContent = lines.join('\n');
      return;
    }
    const before = lines.slice(0, row - 1).concat(lines[row - 1].slice(0, column - 1)).join('\n');
    const after = [lines[row - 1].slice(column)].concat(lines.slice(row)).join('\n');
    const cursor = element('span', lines[row - 1][column - 1], shape === 1 ? 'cursor thin' : 'cursor');
    target.replaceChildren(document.createTextNode(before), cursor, document.createTextNode(after));
  }

  function pressKey(key) {
    if (!screen.running) return;
    if (screen.waiter) {
      const resolve = screen.waiter;
      screen.waiter = null;
      setConsoleState('running');
      resolve(key);
    } else {
      screen.keys.push(key);
    }
  }

  const SCAN_CODES = {
    ArrowLeft: 75, ArrowRight: 77, ArrowUp: 72, ArrowDown: 80, Home: 71, End: 79,
    PageUp: 73, PageDown: 81, Insert: 82, Delete: 83,
  };
  const CTRL_SCAN_CODES = { ArrowLeft: 115, ArrowRight: 116, End: 117, Home: 119 };
  const CONTROL_KEYS = { Enter: 13, Backspace: 8, Tab: 9, Escape: 27 };

  // A key event as the PC keyboard's key: a code point, or SCAN_KEY plus
  // the scan code; null for a key the PC has not (or Shift+Tab, which
  // leaves the screen).
  function pcKey(event) {
    const key = event.key;
    if (event.ctrlKey && CTRL_SCAN_CODES[key]) return SCAN_KEY + CTRL_SCAN_CODES[key];
    if (SCAN_CODES[key]) return SCAN_KEY + SCAN_CODES[key];
    const f = /^F([0-9]+)$/.exec(key);
    if (f && Number(f[1]) >= 1 && Number(f[1]) <= 12) {
      const n = Number(f[1]);
      return SCAN_KEY + (n <= 10 ? 58 + n : 122 + n);
    }
    if (key === 'Tab' && event.shiftKey) return null;
    if (CONTROL_KEYS[key]) return CONTROL_KEYS[key];
    if (event.ctrlKey && !event.altKey && /^[a-zA-Z]$/.test(key)) {
      return key.toUpperCase().charCodeAt(0) - 64;
    }
    if (!event.ctrlKey && !event.altKey && !event.metaKey && [...key].length === 1) {
      return key.codePointAt(0);
    }
    return null;
  }

  function startConsole() {
    screen.cells.fill(' ');
    screen.keys = [];
    screen.waiter = null;
    screen.hardcopy = '';
    screen.running = true;
    $('hardcopy').hidden = true;
    $('restart').disabled = true;
    setConsoleState('running');
    window.KorvidConsole({ korvidConsole: consoleHooks, print() {}, printErr() {} });
  }

  function openConsole() {
    if (window.KorvidConsole) {
      if (!screen.running && !$('screen').dataset.state) startConsole();
      return;
    }
    const script = document.createElement('script');
    script.src = 'korvid-console.js';
    script.addEventListener('load', startConsole);
    document.body.append(script);
  }

  function showView(name) {
    const identification = name === 'identification';
    $('identification-view').hidden = !identification;
    $('console-view').hidden = identification;
    $('show-identification').setAttribute('aria-pressed', String(identification));
    $('show-console').setAttribute('aria-pressed', String(!identification));
    if (!identification) {
      openConsole();
      $('screen').focus();
    }
  }

  // --- Start ------------------------------------------------------------------

  function wire() {
    $('group').addEventListener('change', loadGroup);
    $('results').addEventListener('input', takeResultString);
    $('matrix-file').addEventListener('change', loadMatrix);
    $('print').addEventListener('click', () => { stampDate(); window.print(); });
    window.addEventListener('beforeprint', stampDate);
    $('show-identification').addEventListener('click', () => showView('identification'));
    $('show-console').addEventListener('click', () => showView('console'));
    $('restart').addEventListener('click', () => { startConsole(); $('screen').focus(); });
    $('screen').addEventListener('click', () => $('screen').focus());
    $('screen').addEventListener('keydown', (event) => {
      const key = pcKey(event);
      if (key === null) return;
      event.preventDefault();
      pressKey(key);
    });
  }

  window.KorvidEngine({ print() {}, printErr() {} }).then((module) => {
    engine = module;
    engine.FS.chdir('/tmp');  // where the page puts the matrix files it is given
    wire();
    stampDate();
    loadGroup();
    document.body.dataset.ready = 'true';
    performance.mark('korvid-ready');
  });
})();
