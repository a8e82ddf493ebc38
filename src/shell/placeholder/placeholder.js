// Stands in for the front end until it is built: asks the back end for its version over
// whichever transport this page has, and shows the answer.
(async () => {
  const out = document.getElementById('stav');
  const call = async (cmd, args) => {
    const wk = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarvion;
    let text;
    if (wk) {
      text = await wk.postMessage({ cmd, args });
    } else {
      const token = new URLSearchParams(location.hash.slice(1)).get('token') || '';
      const r = await fetch('/ipc', { method: 'POST', headers: { 'X-Tarvion-Token': token, 'Content-Type': 'application/json' }, body: JSON.stringify({ cmd, args }) });
      text = await r.text();
    }
    const answer = JSON.parse(text);
    if ('error' in answer) throw new Error(answer.error);
    return answer.ok;
  };
  try {
    out.textContent = 'Tarvion ' + (await call('app_version', {}));
  } catch (e) {
    out.textContent = String(e);
  }
})();
